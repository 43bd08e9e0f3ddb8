#pragma once
// The activations panel a viewer drops down under its activations key: the
// activations of its camera or I/O device as entries; hovering selects, a
// click raises the activation text (or, for a pulse, the first text now and
// the second after the pulse length in seconds) to the host through
// ActClick, and the panel closes. A host may also run one entry on a panel
// it never shows (RunActivation). A pulse's second half is always raised:
// when the panel is closed early, or another entry is run meanwhile, it is
// raised then, so that an output never stays in the pulse's first state.
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class QListWidget;
class QListWidgetItem;

namespace mrv::brennix {
class C_DBCam;
class C_DBIODevice;
} // namespace mrv::brennix

namespace mrv::client {

class frmActivations : public QWidget {
    Q_OBJECT
public:
    explicit frmActivations(QWidget* parent = nullptr);
    ~frmActivations() override;

    // Bind a record and list its activations.
    void DBCam(mrv::brennix::C_DBCam* record);
    void DBDev(mrv::brennix::C_DBIODevice* record);
    // Refills the list: 0, or -1 when the record has no activations (one
    // blank entry then).
    int LoadActivations();
    // Runs the first entry whose tag is `tag` as a click; nothing without one.
    void RunActivation(const QString& tag);
    // Shows the panel top-most with its top-left corner at a screen point.
    void popUpAt(const QPoint& globalTopLeft);

    QListWidget* lvwActivations() const { return list_; }
    // The picture number (1 to 10, 0 none) of entry `row`.
    int entryIcon(int row) const;
    bool pulsePending() const { return pulsePending_; }
    // The pulse length's timer and the closing timer.
    const QTimer& tmrMulti() const { return tmrMulti_; }
    const QTimer& TmOut() const { return tmOut_; }
    // Closes the panel (FrmUnload), raising a pending second half first.
    void Unload();

    static constexpr int kWidthTwips = 2325;
    static constexpr int kRowHeight = 17;

signals:
    // The activation text to send, and the text of the entry it came from.
    void ActClick(const QString& ActStr, const QString& entryText);
    void FrmUnload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void addEntry(const QString& text, int icon, const QString& tag);
    void entryClicked(QListWidgetItem* item);
    void longTimerTick();
    void raisePendingHalf();

    QListWidget* list_ = nullptr;
    mrv::brennix::C_DBCam* cam_ = nullptr;
    mrv::brennix::C_DBIODevice* dev_ = nullptr;
    bool pulsePending_ = false;
    bool mouseEntered_ = false;
    bool unloaded_ = false;
    QTimer tmrMulti_;
    QString tmrMultiTag_;
    QString pulseText_;
    QTimer tmOut_;
};

} // namespace mrv::client
