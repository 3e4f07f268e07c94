#pragma once
// The synchronisation window, shown modally at start-up when the back end is reachable
// again after a run that ended on the offline copy. Continue replays the deletions made
// offline and merges the offline changes of the seven merged tables into the back end,
// asking about each conflict; a second Continue records that the program is connected
// again and removes the merge base. Exit ends the program and leaves everything as it was,
// so the next start shows the window again.
//
// The work itself is SynchroMerge's; this window shows its progress, its conflicts and
// takes the answers.

#include "synchromerge.h"

#include <QDialog>
#include <QList>
#include <functional>

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

class frmSynchro : public QDialog, public qv::SynchroView {
    Q_OBJECT

public:
    explicit frmSynchro(QWidget* parent = nullptr);
    ~frmSynchro() override;

    void SynchReconnect();
    void ShowTheControls(QString& strVersion);

    // Test seam: while set, a conflict is answered by the hook (which clicks an answer
    // button) instead of a wait for the user.
    using ChoiceHook = std::function<void(frmSynchro&)>;
    static void setChoiceHook(ChoiceHook hook);

    int mintChoice = 0;
    bool mblnChoiceMade = false;
    qv::SynchroMerge merge{*this};

    QLabel* lblTable;
    QPushButton* cmdContinue;
    QPushButton* cmdExit;
    QLabel* lblComp;
    QLabel* lblOffline;
    QLabel* Label1;
    QTextEdit* txtOffline;
    QTextEdit* txtOnline;
    QList<QPushButton*> cmdAccept;
    QPushButton* cmdHelp;
    QProgressBar* barProgress;

    // SynchroView
    void ClearSummaries() override;
    void ShowKeepBoth(bool visible) override;
    void Heading(const QString& table) override;
    void ColumnLine(const QString& table, const QString& column, const QVariant& offline,
                    const QVariant& online) override;
    bool Summary(const QString& table, const qv::SyncRow& offline, const qv::SyncRow& online, bool baseRow,
                 const std::optional<QVariant>& parent) override;
    int Choose() override;
    void KeptBothWithoutAsking() override;
    void Busy(bool busy) override;

protected:
    void reject() override;

private:
    void Form_Load();
    void Form_Unload();
    void cmdContinue_Click();
    void cmdExit_Click();
    void cmdHelp_Click();
    void cmdAccept_Click(int Index);
    void stepBar(int from, int to);

    bool m_completed = false;
    QEventLoop* m_wait = nullptr;
};
