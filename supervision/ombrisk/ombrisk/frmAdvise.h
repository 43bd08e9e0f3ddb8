#pragma once
// The notice window of a row of the main window's list: modeless, on top,
// one per row; closing it tells the main window, which forgets it and,
// with delete-on-close on, the row.
#include "ombrisk/AdviseView.h"

#include <QString>

#include <cstdint>

class QTreeWidgetItem;

namespace mrv::ombrisk {

class frmAdvise : public AdviseView {
    Q_OBJECT
public:
    explicit frmAdvise(QWidget* parent = nullptr);
    ~frmAdvise() override;

    void setListItm(QTreeWidgetItem* row);
    QString ListItmKey() const { return key_; }
    void setNoShow(std::uint8_t noShow) { noShow_ = noShow; }
    // Fills the window from the row (once).
    void Load();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadAdvise();
    void LoadConnectionAdvise();

    QString key_, tag_, text_, date_;
    std::uint8_t noShow_ = 0;
    bool unloaded_ = false;
};

} // namespace mrv::ombrisk
