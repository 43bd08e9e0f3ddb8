#pragma once
// The printed page of one frame: a rule and a caption block (date and time,
// recording file, frame number, the description's label) centred 5 mm left
// of the middle of a page taken as 210 mm wide, the picture below it at its
// own size (never scaled to the paper), and the user's description below the
// picture, wrapped to the picture's width. Laid out in millimetres on any
// paged device (a printer, a PDF file).
#include <QImage>
#include <QString>

#include <cstdint>

class QPainter;

namespace mrv::player {

struct FramePage {
    // Labels as shown (upper case, without the colon): date, time, file,
    // frame, description, and the file's label of the width reference line.
    QString dateLabel, timeLabel, fileLabel, frameLabel, descriptionLabel, fileReferenceLabel;
    QString date; // long date form
    QString time; // hh:mm:ss
    QString fileName;
    std::int64_t frame = 0;
    QImage picture;
    // Resolution the picture's pixels are taken at (the screen's).
    double pictureDpi = 96;
    QString description;
};

// Where the page puts things, in millimetres.
struct FramePageLayout {
    double captionLeft = 0;  // x of the caption block
    double captionWidth = 0; // B: the wider reference line
    double lineHeight = 0;   // T
    double pictureLeft = 0;
    double pictureTop = 0;
    double pictureWidth = 0;
    double pictureHeight = 0;
};

// Paints the page with the painter (active on a paged device whose page
// starts at the paper's edge) and returns where things went.
FramePageLayout PaintFramePage(QPainter& painter, const FramePage& page);

} // namespace mrv::player
