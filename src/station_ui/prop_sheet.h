// The settings sheet "Adjust": a modeless window with one tab per settings page, built anew at
// every opening and emptied when it closes (the pages save what they hold as they go). OK keeps
// what the pages changed; Cancel, Esc and the close box put the settings and the camera's live
// values back as they were when the sheet opened.
#pragma once

#include <QDialog>

#include <vector>

class MainWindow;
class QTabWidget;

// One page of the sheet: its tab caption and the function that builds it.
struct SheetPage {
    const char* caption;
    QWidget* (*create)(MainWindow& mainWindow, QWidget* parent);
};

// The pages in tab order; the last one is the Auto Position page.
const std::vector<SheetPage>& SheetPages();

class CMyPropSheet : public QDialog {
    Q_OBJECT
public:
    explicit CMyPropSheet(MainWindow& mainWindow);

    bool IsOpen() const { return isVisible(); }
    // Builds the pages (the Auto Position page only when asked) and sizes the sheet around
    // them, first tab active; showing it is left to the caller, once it is placed.
    void Open(bool withAutoPositionPage);
    int PageCount() const;
    QWidget* Page(int index) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void DeletePages();

    MainWindow& m_MainWindow;
    QTabWidget* m_Tabs;
};
