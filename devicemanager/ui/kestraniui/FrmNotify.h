#pragma once
// The editor of pop-up actions: the device sends a notice to a client PC's
// alarm port (the site's, 9034 by default) about a camera of the database (video
// pop-up), about nothing but the description (text pop-up) or about the I/O
// module being configured (I/O pop-up). Video and text pop-ups are kind 4,
// I/O pop-ups kind 11; the older kind 12, addressed by a URL, is read and
// stored again in the newer form.
#include "kestraniui/ActionEditor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace mrv::kestrani {

class FrmNotify : public ActionEditor {
    Q_OBJECT
public:
    // A text pop-up names no camera.
    static constexpr const char* kNoCamera = "FF:FF:FF:FF:FF:FF";
    // The alarm port of a site that sets none.
    static constexpr const char* kDefaultPort = "9034";
    // What a new action proposes: the site's alarm port (setting ALMPORT)
    // and this machine's first IPv4 address other than loopback, where the
    // recording service and the consoles take the device's notices.
    static QString SiteAlarmPort();
    static QString ThisMachinesAddress();

    explicit FrmNotify(AlarmAppModel& model, QWidget* owner = nullptr);

    QRadioButton* OptVideoPopUp() const { return video_; }
    QRadioButton* OptTextPopUp() const { return text_; }
    QRadioButton* optIOPopUp() const { return io_; }
    QLabel* Label2() const { return label2_; }
    // Entries: the name, the model's icon and, as item data, the tag: the
    // camera's MAC text "#" its channel number, or the module's MAC text.
    QComboBox* cmbCameras() const { return list_; }
    QLineEdit* IPTxt1() const { return client_; }
    QLineEdit* txtPort() const { return port_; }
    QCheckBox* chkSound() const { return sound_; }

protected:
    void Form_Load() override;
    bool FillFromAction(const ActionRecord& stored) override;
    Check BuildAction(Built& out) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class PopUp { Video, Text, IO };
    // Chooses a pop-up kind and sets the list up for it.
    void choose(PopUp kind);
    void fillCameras();
    void fillModules();
    // Selects the first entry whose tag (up to its "#" when `upToHash`)
    // equals `tag`; none when no entry does.
    void selectTag(const QString& tag, bool upToHash = false);
    // The module a stored I/O pop-up names; the list opens when that is not
    // the module being configured.
    void selectStoredModule(const QString& tag);

    QRadioButton* video_;
    QRadioButton* text_;
    QRadioButton* io_;
    QLabel* label2_;
    QComboBox* list_;
    QLineEdit* client_;
    QLineEdit* port_;
    QCheckBox* sound_;
    QString sitePort_ = QLatin1String(kDefaultPort);
};

} // namespace mrv::kestrani
