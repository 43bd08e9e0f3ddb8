#pragma once
// The pick lists the viewer's toolbar opens below a button (connection
// profiles, presets): a borderless pop-up with one list, where the entry
// under the mouse is selected. It closes on a click on an entry (reported
// first), on a click outside, when the mouse leaves the list after having
// entered it, and after 2.5 s if the mouse never entered.
#include <QVariant>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QTimer;

namespace mrv::client {

class PopupPickList : public QWidget {
    Q_OBJECT
public:
    explicit PopupPickList(QWidget* parent = nullptr);
    ~PopupPickList() override;

    QListWidget* list() const { return list_; }
    bool mouseIn() const { return m_MouseIn; }
    bool timing() const;
    // Shows the pop-up with its top-left corner at `globalPos`.
    void popUpAt(QPoint globalPos);
    // Unloads the pop-up (as a second press of the toolbar button does).
    void unload();

    // Height of one entry, in pixels.
    static constexpr int kRowHeight = 17;

signals:
    void FrmUnload();

protected:
    void clearEntries();
    void addEntry(const QString& text, const QIcon& icon, const QVariant& tag);
    // The entry chosen by a click; the pop-up unloads after it.
    virtual void picked(QListWidgetItem* entry) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void mouseAt(QPoint posInList);

    QListWidget* list_ = nullptr;
    QTimer* tmOut_ = nullptr;
    bool m_MouseIn = false;
    bool unloaded_ = false;
};

} // namespace mrv::client
