#pragma once
// The service's message texts: the language chosen by the active row of table
// lng (a pending choice in "tmp/def.lng" is applied first), its file named by
// the row's column file, relative to the installation folder or its lang
// folder, one "<number><TAB><text>" line per text (UTF-8).
#include <QHash>
#include <QString>

#include <cstdint>

namespace mrv::corrimar {

class LanguageTexts {
public:
    // 0 when a language is loaded, -1 with the reason in *error.
    std::int16_t LoadLanguage(const QString& connection, QString* error = nullptr);
    // The text of a number (at most 511 characters), "" when there is none.
    QString GetText(std::int32_t number) const;
    void FreeLanguage();
    bool isLoaded() const { return loaded_; }

private:
    QHash<std::int32_t, QString> texts_;
    bool loaded_ = false;
};

} // namespace mrv::corrimar
