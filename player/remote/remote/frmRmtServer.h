#pragma once
// The remote server dialog of a second player: HOST (empty when cancelled),
// Port, Password.
#include <QDialog>

#include <cstdint>

class QLineEdit;
class QSpinBox;

namespace mrv::player {

// The remote server dialog: HOST (empty when cancelled), Port, Password.
class frmRmtServer : public QDialog {
    Q_OBJECT
public:
    explicit frmRmtServer(QWidget* parent = nullptr);
    QString HOST() const;
    std::int32_t Port() const;
    QString Password() const;

    QLineEdit* txtHost = nullptr;
    QSpinBox* txtPort = nullptr;
    QLineEdit* txtPassword = nullptr;
};

} // namespace mrv::player
