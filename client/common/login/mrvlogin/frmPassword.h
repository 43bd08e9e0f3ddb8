#pragma once
// The modal password prompt: Msg above a masked entry. OK or Enter hides the
// prompt and keeps the text; Escape closes it and the text reads empty.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mrv::login {

class frmPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmPassword(QWidget* parent = nullptr);

    void setMsg(const QString& text);
    QString Password() const;
    // True when the prompt was left with Escape.
    bool Cancelled() const { return cancelled_; }

    QLabel* lblMsg = nullptr;
    QLineEdit* TxtPwd = nullptr;
    QPushButton* cmdOK = nullptr;

    // Ended from outside (the program closing): as Escape, no password.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool cancelled_ = false;
};

} // namespace mrv::login
