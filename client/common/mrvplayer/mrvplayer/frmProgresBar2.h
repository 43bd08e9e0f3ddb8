#pragma once
// The progress window of a long player operation with a partial and a
// total bar: the caller reads Cancel or handles Cancelled (see frmprogress
// for what the progress windows share).
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace mrv::player {

// A partial and a total bar, a message and Cancel, which also raises
// Cancelled (downloading recordings).
class frmProgresBar2 : public QDialog {
    Q_OBJECT
public:
    explicit frmProgresBar2(QWidget* owner = nullptr);

    void setMsg(const QString& text);
    void SetValPartial(int value);
    void SetValTotal(int value);
    bool Cancel() const { return cancel_; }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QProgressBar* pbPartial = nullptr;
    QProgressBar* pbTotal = nullptr;
    QPushButton* cmdCancel = nullptr;

signals:
    // Each press of Cancel, after Cancel() became true.
    void Cancelled();

protected:
    void reject() override {}

private:
    bool cancel_ = false;
};

} // namespace mrv::player
