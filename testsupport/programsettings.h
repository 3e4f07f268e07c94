#pragma once
// What the program's window tests share: the settings as the program reads and writes them
// (in the XDG folders the fixture points at), and unloading the main window between tests.
// Header-only: the test programs that include it link the start-up and main-window libraries.

#include "mainwindow/frmcompanies.h"
#include "platform/clock.h"
#include "startup/inifiles.h"
#include "startup/registerdatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QString>

namespace qvtest {

struct ProgramSettings {
    static QString shortDate(const QDate& d) { return QLocale::system().toString(d, qv::ShortDateFormat()); }

    static void setMachine(const QString& key, const QString& value)
    {
        qv::VbRegSetValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, key, qv::REG_SZ, value);
    }
    static void setUser(const QString& key, const QString& value)
    {
        qv::VbRegSetValue(qv::HKEY_CURRENT_USER, qv::SettingsSubKey, key, qv::REG_SZ, value);
    }
    static QString machine(const QString& key)
    {
        return qv::INIGetSettingString("Config", key, qv::SettingsFilePath(qv::HKEY_LOCAL_MACHINE), QString());
    }
    static QString user(const QString& key)
    {
        return qv::INIGetSettingString("Config", key, qv::SettingsFilePath(qv::HKEY_CURRENT_USER), QString());
    }

    // "LB" (the last backup) and "UpdateChecked" as the program's today, so that loading the
    // main window asks nothing; answered again on the test's own today when it fixes the clock.
    static void answerLoadQuestions()
    {
        vb::setFixedNowObserver(&keepLoadQuestionsAnswered);
        answeredOn() = vb::Date();
        setMachine("LB", qv::Base64Enc(shortDate(answeredOn())));
        setMachine("UpdateChecked", shortDate(answeredOn()));
    }
    // A test that fixed the program's clock since the two were answered (and left them as
    // they were) has them answered again on its own today.
    static void keepLoadQuestionsAnswered()
    {
        if (!answeredOn().isValid() || answeredOn() == vb::Date())
            return;
        if (machine("LB") == qv::Base64Enc(shortDate(answeredOn())) && machine("UpdateChecked") == shortDate(answeredOn()))
            answerLoadQuestions();
    }
    static QDate& answeredOn()
    {
        static QDate day;
        return day;
    }

    // Unloads the main window as a change of data file does: nothing is asked or ended.
    static void release()
    {
        if (frmCompanies::isLoaded()) {
            frmCompanies::instance().mblnChangeFile = true;
            frmCompanies::unload();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace qvtest
