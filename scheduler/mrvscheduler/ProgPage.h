#pragma once
// A page of the program properties: it is given the program being edited
// and, on save, writes its fields into it. SaveData gives 0 when the page
// accepts its fields and -1 when it refuses them (after its own message).
#include <QWidget>

#include <cstdint>

namespace mrv::scheduler {

class C_Prog;

class ProgPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setDbProg(C_Prog* prog) = 0;
    virtual std::int16_t SaveData() { return 0; }
};

} // namespace mrv::scheduler
