#pragma once
// The properties window of one recording: a tab strip hosting its pages
// (the per-user privileges of the recording). OK saves every page in order
// and stays open on the first that fails, showing it; Cancel and the close
// box save nothing. While it is open its owner is disabled; closing enables
// it again and gives it the focus.
#include <QPointer>
#include <QWidget>

#include <cstdint>

class QPushButton;

namespace mrv::client {
class PropertyHost;
}
namespace mrv::privs {
class frmprivs;
}

namespace mrv::player {

class frmrecprops : public QWidget {
    Q_OBJECT
public:
    // `owner` (may be null) is disabled until the window closes.
    explicit frmrecprops(QWidget* owner = nullptr);
    ~frmrecprops() override;

    void setRecID(std::int32_t id) { recId_ = id; }
    std::int32_t RecID() const { return recId_; }
    // Creates the pages for RecID and shows the first.
    void Load();
    // Saves the pages in order; true, with the failing page shown, when one
    // of them failed.
    bool RefreshData();
    // The privileges page (mode 5 on RecID), after Load.
    mrv::privs::frmprivs* privileges() const { return privs_; }

    mrv::client::PropertyHost* Tab_props = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::int32_t recId_ = 0;
    QPointer<QWidget> owner_;
    mrv::privs::frmprivs* privs_ = nullptr;
};

} // namespace mrv::player
