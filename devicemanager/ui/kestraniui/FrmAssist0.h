#pragma once
#include "kestraniui/Page.h"

class QTextEdit;

namespace mrv::kestrani {

// The explanatory rich text of a wizard step: as<index><language>.rtf of the
// program folder; a file that cannot be read leaves the page empty.
class FrmAssist0 : public Page {
    Q_OBJECT
public:
    explicit FrmAssist0(QWidget* parent = nullptr);
    void XLoadAssist(int index);
    int index() const { return index_; }
    QTextEdit* Txt() const { return txt_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTextEdit* txt_;
    int index_ = -1;
};

} // namespace mrv::kestrani
