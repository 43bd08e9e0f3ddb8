#pragma once
// The handheld export: a copy of the camera tables for the handheld viewer,
// written as "vureda.cdb" into the handheld's program folder. The handheld
// is a mounted folder (registry value HandheldFolder of the suite's key);
// its program is started and stopped by the device itself, so those steps
// do nothing here.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client::settings {

// The link to the handheld, with the calls the export makes.
class HandheldLink {
public:
    virtual ~HandheldLink() = default;
    // The handheld's program folder: -2 no handheld set up, -1 it cannot be
    // reached, 0 found.
    virtual std::int32_t CEGetAppPath(QString* folder) = 0;
    // 2 when the folder can be written.
    virtual std::int32_t CEPathProps(const QString& folder) = 0;
    virtual void CEStopProcess(const QString& name) = 0;
    virtual void CEDeleteFile(const QString& file) = 0;
    // 0 when started.
    virtual std::int32_t CEStartProcess(const QString& file) = 0;
};

// The mounted-folder handheld.
class FolderHandheld : public HandheldLink {
public:
    static constexpr const char* kRegistryValue = "HandheldFolder";
    std::int32_t CEGetAppPath(QString* folder) override;
    std::int32_t CEPathProps(const QString& folder) override;
    void CEStopProcess(const QString&) override {}
    void CEDeleteFile(const QString& file) override;
    std::int32_t CEStartProcess(const QString&) override { return 0; }
};

// The tables copied, in this order (those the database has).
const QStringList& HandheldTables();

// Writes `folder`/vureda.cdb: a plain SQLite file (readable by any SQLite
// tool) with the listed tables the database has and their rows, through a
// temporary file renamed into place. 0, or -1 with the reason in *error.
std::int32_t ExportToHandheld(mrv::brennix::C_DBConnection& db, const QString& folder, QString* error,
                              QStringList* tables = nullptr);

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
};

} // namespace mrv::client::settings
