#pragma once
// The handheld export window: the steps of the export over a link to the
// handheld (by default the mounted-folder handheld).
#include "settings/FolderHandheld.h"
#include "settings/HandheldLink.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::windows {
class WindowLoop;
}

namespace mrv::client::settings {

// The export window: five steps with a progress bar, cancelled between
// steps. Every failure shows what failed; only a complete export says so.
class frmPDASync : public QDialog {
    Q_OBJECT
public:
    frmPDASync(mrv::brennix::C_DBConnection& db, QWidget* owner = nullptr,
               std::unique_ptr<HandheldLink> link = std::make_unique<FolderHandheld>());
    ~frmPDASync() override;

    void DoProcess();
    // Runs between steps (tests press Cancel there).
    std::function<void(int step)> onPause;

    QLabel* lblProgress = nullptr;
    QProgressBar* pbPDA = nullptr;
    QPushButton* cmdCancel = nullptr;
    bool cancelled() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool pause(int step);
    void finish(int text, bool information = false, const QString& detail = {});

    mrv::brennix::C_DBConnection& db_;
    std::unique_ptr<HandheldLink> link_;
    bool cancel_ = false;
    bool started_ = false;
    mrv::windows::WindowLoop* loop_ = nullptr; // while DoProcess runs
};

} // namespace mrv::client::settings
