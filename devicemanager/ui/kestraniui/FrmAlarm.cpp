#include "kestraniui/FrmAlarm.h"

#include "kestrani/DeviceTransfer.h"

#include "mrvwindows/frmSkinAux.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <charconv>

namespace mrv::kestrani {
namespace {

// Module targets are always given in the numbering of this model, whatever
// device the configuration is for.
constexpr const char* kTargetBrand = "MOXA";
constexpr const char* kTargetModel = "Morvane Net-ZEMB 4730K";

struct SensorType {
    const char* code;
    int text;
};
constexpr SensorType kTypes[] = {{"SZEM", 314}, {"EZEM", 315}, {"PCAM", 316},
                                 {"SDMC", 317}, {"OTHC", 436}, {"SVIR", 322}};

long long numberOr0(const std::string& text)
{
    long long n = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, n);
    return ec == std::errc() && p == end ? n : 0;
}

bool isNumber(const std::string& text, long long& n)
{
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, n);
    return !text.empty() && ec == std::errc() && p == end;
}

QIcon entryIcon()
{
    auto* skin = mrv::windows::frmSkinAux::instance();
    return skin ? skin->imlImages(QStringLiteral("alarm")) : QIcon();
}

// Selects the entry whose code is `code`; none when no entry has it.
void selectCode(QComboBox* box, const QString& code) { box->setCurrentIndex(box->findData(code)); }

QLabel* buddyLabel(const char* caption, QWidget* box, QWidget* parent)
{
    auto* label = new QLabel(QLatin1String(caption), parent);
    label->setBuddy(box);
    return label;
}

} // namespace

std::vector<FrmAlarm::SensorEntry> FrmAlarm::CameraSensors(const QString& typeCode)
{
    std::vector<SensorEntry> out;
    const auto numbered = [&out](int text, int first, int last, int offset) {
        for (int n = first; n <= last; ++n)
            out.push_back({Text(text) + QLatin1Char(' ') + QString::number(n), n + offset});
    };
    if (typeCode == QLatin1String("SZEM")) {
        numbered(119, 1, 8, 0);
    } else if (typeCode == QLatin1String("EZEM")) {
        out = {{Text(205), 0}, {Text(110), 9}, {Text(206), 10}, {Text(207), 11}};
    } else if (typeCode == QLatin1String("PCAM")) {
        numbered(316, 1, 4, 49);
    } else if (typeCode == QLatin1String("SDMC")) {
        out.push_back({Text(318), 12});
        numbered(319, 1, 10, 69);
    } else if (typeCode == QLatin1String("OTHC")) {
        out = {{Text(830), 100}, {Text(831), 101}, {Text(437), 102}};
    } else if (typeCode == QLatin1String("SVIR")) {
        numbered(323, 1, 10, 89);
    }
    return out;
}

QString FrmAlarm::CameraTypeOf(long long n)
{
    if (n == 0 || (n >= 9 && n <= 11))
        return QStringLiteral("EZEM");
    if (n >= 1 && n <= 8)
        return QStringLiteral("SZEM");
    if (n == 12 || (n >= 70 && n <= 89))
        return QStringLiteral("SDMC");
    if (n >= 50 && n <= 69)
        return QStringLiteral("PCAM");
    if (n >= 90 && n <= 99)
        return QStringLiteral("SVIR");
    if (n >= 100 && n <= 109)
        return QStringLiteral("OTHC");
    return {};
}

FrmAlarm::FrmAlarm(AlarmAppModel& model, QWidget* owner) : ActionEditor(model, owner)
{
    setObjectName(QStringLiteral("FrmAlarm"));
    setWindowTitle(QStringLiteral("124"));
    QWidget* b = body();
    auto* grid = new QGridLayout(b);
    grid->setContentsMargins(0, 0, 0, 0);

    optCamera_ = new QRadioButton(QStringLiteral("350"), b);
    optCamera_->setObjectName(QStringLiteral("optDevice0"));
    optModule_ = new QRadioButton(QStringLiteral("351"), b);
    optModule_->setObjectName(QStringLiteral("optDevice1"));
    auto* group = new QButtonGroup(this);
    group->addButton(optCamera_, 0);
    group->addButton(optModule_, 1);
    grid->addWidget(optCamera_, 0, 0, 1, 2);
    grid->addWidget(optModule_, 0, 2, 1, 2);

    const auto list = [b](const char* name) {
        auto* box = new QComboBox(b);
        box->setObjectName(QLatin1String(name));
        box->setMinimumWidth(150);
        return box;
    };
    cmbNameSens_ = list("cmbNameSens");
    cmbListSens_ = list("cmbListSens");
    cameraLabels_ = {buddyLabel("324:", cmbNameSens_, b), buddyLabel("119:", cmbListSens_, b)};
    grid->addWidget(cameraLabels_[0], 1, 0);
    grid->addWidget(cmbNameSens_, 1, 1);
    grid->addWidget(cameraLabels_[1], 2, 0);
    grid->addWidget(cmbListSens_, 2, 1);

    cmbEdge_ = list("cmbEdge");
    cmbDevice_ = list("cmbDevice");
    cmbPort_ = list("cmbPort");
    moduleLabels_ = {buddyLabel("349:", cmbEdge_, b), buddyLabel("100:", cmbDevice_, b),
                     buddyLabel("106:", cmbPort_, b)};
    grid->addWidget(moduleLabels_[0], 1, 2);
    grid->addWidget(cmbEdge_, 1, 3);
    grid->addWidget(moduleLabels_[1], 2, 2);
    grid->addWidget(cmbDevice_, 2, 3);
    grid->addWidget(moduleLabels_[2], 3, 2);
    grid->addWidget(cmbPort_, 3, 3);

    const auto box = [b](const char* name) {
        auto* edit = new QLineEdit(b);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    IPTxt1_ = box("IPTxt1");
    TxtPort_ = box("TxtPort");
    TxtPort_->setAlignment(Qt::AlignCenter);
    TxtPort_->setMaxLength(5);
    // Typed or pasted, the port box takes digits only.
    TxtPort_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), TxtPort_));
    TxtUsr_ = box("TxtUsr");
    TxtPwd_ = box("TxtPwd");
    TxtPwd_->setEchoMode(QLineEdit::Password);
    int row = 4;
    for (const auto& [caption, edit] :
         {std::pair{"105:", IPTxt1_}, {"106:", TxtPort_}, {"107:", TxtUsr_}, {"108:", TxtPwd_}}) {
        grid->addWidget(buddyLabel(caption, edit, b), row, 0);
        grid->addWidget(edit, row, 1, 1, 3);
        ++row;
    }

    connect(group, &QButtonGroup::idClicked, this, &FrmAlarm::chooseTarget);
    connect(cmbNameSens_, &QComboBox::currentIndexChanged, this, &FrmAlarm::fillSensorList);
}

void FrmAlarm::Form_Load()
{
    TxtDesc()->setText(Text(829));
    props_.setBrand(kTargetBrand);
    props_.setModel(kTargetModel);
    props_.LoadProperties();
    events_ = GeometryOf(props_);
    // Either edge of a target's input can be simulated.
    events_.falling = events_.rising = true;
    refused_ = CheckEventGeometry(events_);

    const QIcon icon = entryIcon();
    cmbEdge_->addItem(icon, QStringLiteral("1 -> 0"), QStringLiteral("E0"));
    cmbEdge_->addItem(icon, QStringLiteral("0 -> 1"), QStringLiteral("E1"));
    // A numbering that cannot be read back offers no module or input.
    if (refused_.empty()) {
        for (int d = events_.firstDevice; d < events_.firstDevice + events_.devices; ++d)
            cmbDevice_->addItem(icon, Text(100) + QLatin1Char(' ') + QString::number(d),
                                QStringLiteral("D%1").arg(d));
        for (int p : events_.inputNumbers)
            cmbPort_->addItem(icon, Text(106) + QLatin1Char(' ') + QString::number(p), QStringLiteral("P%1").arg(p));
    }
    for (const SensorType& t : kTypes)
        cmbNameSens_->addItem(icon, Text(t.text), QLatin1String(t.code));
    for (QComboBox* box : {cmbEdge_, cmbDevice_, cmbPort_, cmbNameSens_})
        box->setCurrentIndex(-1);
    optCamera_->setChecked(true);
    chooseTarget(0);
}

void FrmAlarm::chooseTarget(int entry)
{
    const bool camera = entry == 0;
    for (QWidget* w : {static_cast<QWidget*>(cmbNameSens_), static_cast<QWidget*>(cmbListSens_)})
        w->setEnabled(camera);
    for (QLabel* l : cameraLabels_)
        l->setEnabled(camera);
    for (QWidget* w : {cmbEdge_, cmbDevice_, cmbPort_})
        w->setEnabled(!camera);
    for (QLabel* l : moduleLabels_)
        l->setEnabled(!camera);
}

void FrmAlarm::fillSensorList()
{
    cmbListSens_->clear();
    const QIcon icon = entryIcon();
    const QString code = cmbNameSens_->currentData().toString();
    for (const SensorEntry& e : CameraSensors(code))
        cmbListSens_->addItem(icon, e.text, code + QString::number(e.number));
    cmbListSens_->setCurrentIndex(-1);
}

bool FrmAlarm::FillFromAction(const ActionRecord& stored)
{
    const auto v = [&stored](const char* key) { return GetParamValue(key, stored.Params); };
    IPTxt1_->setText(QString::fromStdString(v("IP")));
    TxtPort_->setText(QString::fromStdString(v("PORT")));
    TxtUsr_->setText(QString::fromStdString(v("USR")));
    TxtPwd_->setText(QString::fromStdString(v("PWD")));
    long long dev = 0;
    if (!isNumber(v("DEV"), dev))
        return false;
    const long long sen = numberOr0(v("SEN"));
    if (dev == 0) {
        const QString type = CameraTypeOf(sen);
        if (!type.isEmpty()) {
            selectCode(cmbNameSens_, type);
            selectCode(cmbListSens_, type + QString::number(sen));
        }
        return true;
    }
    optModule_->setChecked(true);
    chooseTarget(1);
    InputEvent e;
    if (refused_.empty() && sen >= 0 && sen < kSensorCount && DecodeInputEvent(events_, static_cast<int>(sen), e)) {
        selectCode(cmbEdge_, QStringLiteral("E%1").arg(e.edge));
        selectCode(cmbDevice_, QStringLiteral("D%1").arg(e.device));
        selectCode(cmbPort_, QStringLiteral("P%1").arg(e.input));
    }
    return true;
}

ActionEditor::Check FrmAlarm::BuildAction(Built& out)
{
    if (IPTxt1_->text().isEmpty()) {
        Warn(800);
        return Check::StayOpen;
    }
    if (TxtPort_->text().isEmpty())
        TxtPort_->setText(QStringLiteral("80"));

    const auto codeNumber = [](QComboBox* box) { return box->currentData().toString().mid(1).toInt(); };
    int dev = 0;
    long long sen = 0;
    if (optCamera_->isChecked()) {
        if (cmbNameSens_->currentIndex() < 0 || cmbListSens_->currentIndex() < 0)
            return Check::StayOpen;
        sen = cmbListSens_->currentData().toString().mid(4).toLongLong();
    } else {
        if (!refused_.empty()) {
            Warn(Text(911) + QStringLiteral(" (") + QString::fromStdString(refused_) + QLatin1Char(')'));
            return Check::StayOpen;
        }
        if (cmbEdge_->currentIndex() < 0 || cmbDevice_->currentIndex() < 0 || cmbPort_->currentIndex() < 0)
            return Check::StayOpen;
        dev = 1;
        sen = EncodeInputEvent(events_, {codeNumber(cmbEdge_), codeNumber(cmbDevice_), codeNumber(cmbPort_)});
    }
    out.kind = 5;
    out.description = TxtDesc()->text().toStdString();
    out.params = Param("IP", IPTxt1_->text().toStdString()) + Param("PORT", TxtPort_->text().toStdString())
        + Param("USR", TxtUsr_->text().toStdString()) + Param("PWD", TxtPwd_->text().toStdString())
        + Param("DEV", std::to_string(dev)) + Param("SEN", std::to_string(sen));
    return Check::Store;
}

} // namespace mrv::kestrani
