#pragma once
// The command module of the main window: the dispatcher that every menu, toolbar and
// context-menu tool reaches by its name, the commands that only forward to other code,
// the toolbar band of each page, and the edit commands.

#include <QString>
#include <QStringList>

namespace qv {

// Runs the command of a tool: the name is compared exactly and case-sensitively with the
// command table, in its order, and the first match runs. A name that matches none is
// shown in a box. An error a command does not handle itself is shown as the error number,
// the description and " in procedure RunMenuChoice of Module modMenusAndTools".
// intTab, the page shown when the tool was clicked, is passed on to the Refresh command.
void RunMenuChoice(const QString& strTool, int intTab);

// Every tool name of the command table, in dispatch order.
QStringList CommandNames();

// Shows the toolbar band of a view ("QuickFind", "Companies", "Extra", "Calls",
// "Requests", "Mailings", "Sales", "SalesOff", "MailingsOff", "Diary", "Planner",
// compared exactly) and enables or disables the Edit menu's Cut, Copy and Paste for it;
// any other name changes nothing.
void SetToolbarForTab(const QString& viewName);
// Makes one toolbar band the visible one.
void ShowToolbar(const QString& bandName);
void DisableEditMenu();
void EnableEditMenu();

// The Search command: saves the company record and opens or leaves a search.
void mnuSearch();
// The Refresh command: on the diary page reloads the diary; elsewhere saves the company
// record and reads the whole view again.
void mnuRefresh(int intTab);
// The page shown filled again from the data as Refresh fills it, the company list left as it
// was just read: after the merge of an offline copy at the start, the page loaded before it.
void RefillShownPage();

// The edit commands on the control that had the focus when the tool was clicked.
void mnuEditCut();
void mnuEditCopyField();
void mnuEditPaste();
// Puts the sales chart on the clipboard as a picture.
void mnuChartCopy();

// The options dialog, shown modally on the page of `page` (0 General, 1 Diary, 2 Layout;
// -1: the page it opens with) and released when it has closed.
void ShowDiaryOptions(int page);

} // namespace qv
