#pragma once
#include "kestraniui/Page.h"

#include "kestrani/AlarmAppModel.h"

class QLineEdit;

namespace mrv::kestrani {

// The general settings: SIM PIN and its confirmation, the e-mail settings
// (kept in hidden boxes) and the Contact-ID receiving centre. Every change
// goes to the model at once.
class FrmGen : public Page {
    Q_OBJECT
public:
    explicit FrmGen(AlarmAppModel& model, QWidget* parent = nullptr);
    QLineEdit* box(const char* name) const;

private:
    AlarmAppModel& model_;
};

} // namespace mrv::kestrani
