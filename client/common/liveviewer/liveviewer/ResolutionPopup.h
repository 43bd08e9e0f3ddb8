#pragma once
// The resolution picker a live viewer pops up below its resolution key: the
// resolutions of the camera's model, each with one of three size pictures,
// reporting the one clicked. The alarm console's viewers show the same
// window; only the offset of the text numbers that model names refer to
// differs between the programs.
#include "liveviewer/PopupPickList.h"

#include <QString>

#include <cstdint>

namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client {

class ResolutionPopup : public PopupPickList {
    Q_OBJECT
public:
    // `textOffset`: added to the number of a model name written "#N" (0 in
    // the operator client, 30 in the alarm console).
    explicit ResolutionPopup(QWidget* parent = nullptr, std::int32_t textOffset = 0);

    // The TV standard the camera's resolutions are asked for; set before Cam.
    void TVStd(std::uint8_t standard) { m_TVStd = standard; }
    // Lists the camera's resolutions (none: the list stays as it is).
    void Cam(mrv::quillon::C_Cam* cam);
    QListWidget* lvwResolutions() const { return list(); }
    // The text of the entry chosen (for the user log), while still loaded.
    QString chosenText() const { return chosen_; }

    // The size picture (1 small, 2 middle, 3 large) of resolution `index` of
    // `count`: thirds of the list, halves to the even neighbour.
    static int SizeIcon(int index, int count);
    // A model's resolution name as shown: "#N" is language text N + offset.
    static QString ShownName(const QString& name, std::int32_t textOffset);

signals:
    void ResClick(std::int16_t index);

protected:
    void picked(QListWidgetItem* entry) override;

private:
    std::int32_t textOffset_;
    std::uint8_t m_TVStd = 0;
    QString chosen_;
};

} // namespace mrv::client
