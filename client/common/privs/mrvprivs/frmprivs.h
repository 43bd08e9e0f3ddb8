#pragma once
// Which user may do what with one object: the users on the left, the
// object kind's privileges (one bit each) with check boxes on the right.
// The page edits the masks in memory; RefreshData hands them back: into the
// object's privilege collection for a camera, an I/O device or a recording
// program (their owner writes the rows when it saves the object), into the
// objpriv rows directly for a view, salvo, map or recording. Root is never
// listed for the kinds whose collection root heads.
//
// Modes and objpriv types: 0 camera (1), 1 I/O device (2), 2 view (3),
// 3 salvo (4), 4 map (5), 5 recording (6), 6 recording program (7). Rows are
// read and written only from database level 70.
#include "records/UserPrivileges.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::brennix {
class C_DBCam;
class C_DBConnection;
class C_DBIODevice;
} // namespace mrv::brennix

namespace mrv::privs {

// A recording program's privileges as the page reaches them.
struct ProgramPrivileges {
    mrv::brennix::UserPrivCollection* privileges = nullptr;
    bool* privChanged = nullptr;
    std::function<std::int32_t()> code;         // the program's code, below 0 while not stored
    std::function<void()> loadUserPrivs;        // fills `privileges` from the roles and rows
};

class frmprivs : public QWidget {
    Q_OBJECT
public:
    explicit frmprivs(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr);
    ~frmprivs() override;

    QTreeWidget* lvwUsers = nullptr;
    QTreeWidget* tvwpriv = nullptr;

    void setDbProg(const ProgramPrivileges& program);
    void setCod(std::int32_t code) { cod_ = code; }
    std::int32_t Cod() const { return cod_; }
    void setMode(std::int16_t mode);
    std::int16_t Mode() const { return mode_; }
    void setDBCam(mrv::brennix::C_DBCam* camera);
    void setDBDev(mrv::brennix::C_DBIODevice* device);
    // 0 handed back, -1 on an error.
    std::int16_t RefreshData();
    void LoadUsers();

    bool changed() const { return changed_; }
    // The mask of a listed user (the list's tag); -1 when not listed.
    std::int32_t userMask(const QString& user) const;
    // Ticks or unticks the node of `bit` for the selected user, as a click
    // on its box does.
    void setNode(std::int32_t bit, bool ticked);
    QTreeWidgetItem* node(std::int32_t bit) const;
    void selectUser(const QString& user);

private:
    void BuildPrivilegeTree();
    void LoadObjectUsers(std::uint8_t objectType);
    void LoadRecordingUsers();
    void LoadRecordingCamera();
    void ItemClick();
    void NodeCheck(QTreeWidgetItem* node);
    QTreeWidgetItem* addUser(const QString& user, std::int32_t mask);
    void applyRows(std::uint8_t objectType);
    std::int16_t writeRows(std::uint8_t objectType, bool recordings);
    void handBack(mrv::brennix::UserPrivCollection& privileges, bool& privChanged);
    bool granular() const;

    mrv::brennix::C_DBConnection& db_;
    std::int16_t mode_ = -1;
    std::int32_t cod_ = -1;
    mrv::brennix::C_DBCam* cam_ = nullptr;
    mrv::brennix::C_DBIODevice* dev_ = nullptr;
    ProgramPrivileges prog_;
    std::unique_ptr<mrv::brennix::C_DBCam> recordingCam_;
    std::int32_t recTypeBit_ = 0;
    bool changed_ = false;
    bool building_ = false;
};

} // namespace mrv::privs
