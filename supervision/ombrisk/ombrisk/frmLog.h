#pragma once
// The supervision log viewer: the items of the daily record files of this
// computer, one row each (type, monitor, text, time, details), today's by
// default; the search panel narrows them to monitors, types and an interval
// of days and times. Rows sort by any column, open a notice report on a
// double click and save as a fixed-width text file.
#include "ombrisk/frmSearch.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::ombrisk {

class frmLog : public QWidget {
    Q_OBJECT
public:
    explicit frmLog(QWidget* parent = nullptr);
    ~frmLog() override;

    // Search criteria, set by the search panel (all empty or 0 while it is
    // closed): "#"-ended lists of monitors and types, the interval's ends as
    // OLE dates (0: none). ServersSearch is only kept.
    QString ServersSearch;
    QString ProcSearch;
    QString TypeSearch;
    double InitTimeSearch = 0;
    double EndTimeSearch = 0;
    // Stops a refresh in progress at its next item or day.
    void setCancelRefresh(bool cancel) { m_cancel = cancel; }

    // Rebuilds the list from the record files and the criteria.
    void RefreshMessages();
    // The toolbar's keys: "search" (pressed or released), "refresh", "saveas".
    void ToolbarClick(const QString& key, bool pressed = false);
    // Saves the list to a chosen file.
    void SaveMessagesAs();
    void ColumnClick(int column);
    void DoubleClick(QTreeWidgetItem* row);
    // The search panel unloaded: every criterion goes.
    void SearchUnloaded();

    frmSearch* searchPanel() const { return m_frmSearch; }

    // The save dialog (title, filter, default suffix): the chosen path, or
    // empty when cancelled; a file dialog unless a test replaced it.
    using SaveDialog = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    static SaveDialog& saveDialog();
    // Opens the notice report of a row: a modal frmAdviseRep unless a test
    // replaced it.
    static std::function<void(frmLog*, QTreeWidgetItem*)>& reportOpener();

    QToolBar* tlbMain = nullptr;
    QAction* actSearch = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actSaveAs = nullptr;
    QTreeWidget* lvw = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutPanel();
    void addRow(const QStringList& fields);
    void addNoDayRow();

    QPointer<frmSearch> m_frmSearch;
    bool m_cancel = false;
    bool m_refreshing = false;
    int m_sortColumn = -1;
    bool m_nextDescending = false;
    bool m_closed = false;
};

} // namespace mrv::ombrisk
