#pragma once
// Long, multi-line tips over the controls of one window, with an optional
// header line above every tip: the window's own tip window follows the
// mouse over each registered control, shows after DelayTime(3) and stays
// DelayTime(2) milliseconds; MaxTipWidth wraps long texts.
#include <QColor>
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>


class QWidget;

namespace mrv::player {

class CToolTip : public QObject {
    Q_OBJECT
public:
    explicit CToolTip(QObject* parent = nullptr);
    ~CToolTip() override;

    // Makes the tip window of `form` once; true when it exists.
    bool Create(QWidget* form);
    // Registers a control (a widget; anything else has no window): false
    // when there is no tip window or the control is registered already.
    bool AddTool(QObject* control, const QString& text);
    bool RemoveTool(QObject* control);
    bool HasToolTip(QObject* control) const;
    QString ToolText(QObject* control) const;
    void setToolText(QObject* control, const QString& text);
    int ToolCount() const;

    // 0 automatic, 1 reshow, 2 how long a tip stays, 3 the delay before it
    // shows (the type masked to its two lowest bits).
    int DelayTime(int type) const;
    void setDelayTime(int type, int milliseconds);
    // 0 or less: no limit, which reads back as 65535.
    int MaxTipWidth() const;
    void setMaxTipWidth(int pixels);
    // 0 left, 1 top, 2 right, 3 bottom.
    int Margin(int type) const;
    void setMargin(int type, int pixels);
    QColor BackColor() const;
    void setBackColor(const QColor& colour);
    QColor ForeColor() const;
    void setForeColor(const QColor& colour);

    QString ToolTipHeader() const { return header_; }
    // Also turns the header on.
    void setToolTipHeader(const QString& header);
    bool ToolTipHeaderShow() const { return headerShow_; }
    void setToolTipHeaderShow(bool show) { headerShow_ = show; }

    // The tip window (null before Create).
    QLabel* tipWindow() const { return tip_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString withHeader(const QString& text) const;
    void showFor(QWidget* control);

    QPointer<QLabel> tip_;
    QHash<QObject*, QString> tools_;
    std::array<int, 4> delays_{500, 100, 5000, 500};
    int maxWidth_ = -1;
    QString header_;
    bool headerShow_ = false;
    QPointer<QWidget> over_;
    QTimer showTimer_;
    QTimer hideTimer_;
};

} // namespace mrv::player
