#pragma once
// What the import program does, apart from its window: open an older
// database of the suite and show its release, convert a copy of it to the
// current schema, and activate the copy as the live database (Activation.h).
// Exactly one of the three commands is available at a time. Every step is
// reported as a line whose text is a language text.
#include <QString>

#include <functional>

namespace mrv::wyncott {

class Activation;

class ImportSession {
public:
    enum class State { Open, Convert, Activate };
    struct Line {
        bool error = false;
        QString text;
    };

    explicit ImportSession(QString liveDatabase);
    // A converted copy that was not activated is deleted.
    ~ImportSession();
    ImportSession(const ImportSession&) = delete;
    ImportSession& operator=(const ImportSession&) = delete;

    std::function<void(const Line&)> onLine;

    State state() const { return state_; }
    const QString& liveDatabase() const { return live_; }
    const QString& selectedFile() const { return selected_; }
    const QString& convertedCopy() const { return converted_; }

    // The open command with the chosen file (empty: the dialog was
    // cancelled, nothing happens).
    void openFile(const QString& file);
    // The convert command; silent for a file already at the current
    // version (no result line). True when the copy was made.
    bool convert(bool silent = false);
    // The activate command; on success back to the open state.
    void activate(Activation& activation);

    // The release of the suite that a schema version belongs to.
    static QString releaseLabel(int version);

    void addLine(bool error, int textNumber, const QString& tail = {});

private:
    QString live_;
    QString selected_;
    QString converted_;
    State state_ = State::Open;
};

} // namespace mrv::wyncott
