#pragma once
// The per-user rights on one view or salvo (objpriv rows of type 3 or 4):
// one row per user with whether the user sees the object. The view and salvo
// dialog embeds it in its second tab and writes it after its own row.
#include <QWidget>

#include <cstdint>

class QTableWidget;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {

class frmprivs : public QWidget {
    Q_OBJECT
public:
    explicit frmprivs(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr);

    // The object's id; -1 for one not saved yet (every user then starts
    // with the right).
    std::int32_t Cod = -1;
    // 2 a view (rights of type 3), 3 a salvo (type 4); setting it loads the
    // users and their rights.
    void setMode(std::int32_t mode);
    std::int32_t Mode() const { return mode_; }
    // Writes the object's rows: 0, or -1 when a statement failed (nothing is
    // then changed).
    std::int32_t RefreshData();

    QTableWidget* lvwUsers = nullptr;

private:
    std::uint8_t objectType() const { return mode_ == 3 ? 4 : 3; }

    mrv::brennix::C_DBConnection& db_;
    std::int32_t mode_ = 2;
};

} // namespace mrv::client
