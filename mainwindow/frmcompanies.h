#pragma once
// The main window.
//
// STANDS IN until the main window is built: it offers only what start-up uses of it
// (its loading with the caption prefix and the regional terms, the current-user option
// and its tool tip, the company-name box, the change-of-data-file flag, showing it and
// unloading it). Its pages, lists, menus and commands arrive with the main window itself.
//
// Elements of a control array are named "name(index)", as "optUsers(0)".

#include <QMainWindow>

class QLineEdit;
class QRadioButton;

class frmCompanies : public QMainWindow {
    Q_OBJECT

public:
    // The window, created and loaded at its first use like every window of the program:
    // the first call runs its load.
    static frmCompanies& instance();
    static bool isLoaded();
    // Unloads the window. With mblnChangeFile set the program goes on; otherwise the
    // unloading ends it.
    static void unload();

    // Set while the data file is being changed: unloading then neither closes down nor
    // ends the program.
    bool mblnChangeFile = false;

    // Shows the window modelessly.
    void Show();

    // Re-reads the company list and the current company's contacts after the
    // synchronisation has merged the offline work. Stands in: there is no list yet.
    void RefreshCompanyList();

    // The company-name box `txtFields(1)` and the option `optUsers(0)` ("Current User &Only").
    QLineEdit* companyName() const { return m_companyName; }
    QRadioButton* currentUserOption() const { return m_currentUserOnly; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmCompanies();
    ~frmCompanies() override;
    void Form_Load();

    QLineEdit* m_companyName = nullptr;
    QRadioButton* m_currentUserOnly = nullptr;
    bool m_unloading = false;
};
