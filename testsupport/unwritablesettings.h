#pragma once
// A command run while a settings file cannot be written: what it must give is one plain
// "Settings Not Saved" box naming the file, with no number, and the file left as it was.

#include "testsupport/msgboxscript.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace qvtest {

inline void ExpectSettingsNotSavedOnce(const QString& file, const std::function<void()>& command)
{
    const auto mayWrite = [&](bool may) {
        ASSERT_TRUE(QFile::setPermissions(file, may ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    : QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                          | QFileDevice::ReadOther));
    };
    const auto writable = qScopeGuard([&] { QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray settings = before.readAll();
    before.close();
    mayWrite(false);
    MsgBoxScript boxes;
    command();
    mayWrite(true);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.last().title, "Settings Not Saved");
    EXPECT_TRUE(boxes.last().prompt.startsWith("The settings file " + QDir::toNativeSeparators(file)
                                               + " could not be written"))
        << boxes.last().prompt.toStdString();
    EXPECT_FALSE(boxes.last().prompt.contains("5000"));
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), settings);
}

} // namespace qvtest
