#include "kestrani/RtfText.h"

#include "mrv/platform/Text.h"

#include <cctype>
#include <string>
#include <vector>

namespace mrv::kestrani {
namespace {

struct Style {
    bool bold = false, italic = false, underline = false, hidden = false;
    int skipAfterUnicode = 1;
};

bool isHidden(const std::string& word)
{
    for (const char* d : {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer", "object",
                          "listtable", "listoverridetable", "generator"})
        if (word == d)
            return true;
    return false;
}

class Converter {
public:
    explicit Converter(std::string_view rtf) : s_(rtf) {}

    QString run()
    {
        std::vector<Style> stack{Style{}};
        bool groupStart = false;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '{') {
                stack.push_back(stack.back());
                groupStart = true;
                ++i_;
                continue;
            }
            if (c == '}') {
                if (stack.size() > 1)
                    stack.pop_back();
                apply(stack.back());
                ++i_;
                groupStart = false;
                continue;
            }
            if (c == '\\') {
                controlWord(stack, groupStart);
                groupStart = false;
                continue;
            }
            groupStart = false;
            ++i_;
            if (c == '\r' || c == '\n')
                continue;
            if (!stack.back().hidden)
                text(QString(QChar::fromLatin1(c)));
        }
        closeRuns();
        return html_;
    }

private:
    void controlWord(std::vector<Style>& stack, bool groupStart)
    {
        Style& st = stack.back();
        ++i_;
        if (i_ >= s_.size())
            return;
        const char c = s_[i_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i_;
            if (c == '*' && groupStart) {
                st.hidden = true;
            } else if (c == '\'' && i_ + 2 <= s_.size()) {
                const std::string hex(s_.substr(i_, 2));
                i_ += 2;
                const char byte = static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
                if (!st.hidden)
                    text(QString::fromStdString(mrv::platform::cp1252ToUtf8(std::string(1, byte))));
            } else if ((c == '\\' || c == '{' || c == '}') && !st.hidden) {
                text(QString(QChar::fromLatin1(c)));
            } else if (c == '~' && !st.hidden) {
                text(QString(QChar(0x00A0)));
            }
            return;
        }
        std::string word;
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])))
            word += s_[i_++];
        bool hasNumber = false;
        long number = 0;
        bool negative = false;
        if (i_ < s_.size() && s_[i_] == '-') {
            negative = true;
            ++i_;
        }
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            hasNumber = true;
            number = number * 10 + (s_[i_++] - '0');
            if (number > 1000000)
                number = 1000000;
        }
        if (negative)
            number = -number;
        if (i_ < s_.size() && s_[i_] == ' ')
            ++i_;
        if (groupStart && isHidden(word)) {
            st.hidden = true;
            return;
        }
        if (st.hidden)
            return;
        const bool on = !hasNumber || number != 0;
        if (word == "par" || word == "line") {
            text(QStringLiteral("\n"));
        } else if (word == "tab") {
            text(QStringLiteral("\t"));
        } else if (word == "b") {
            st.bold = on;
        } else if (word == "i") {
            st.italic = on;
        } else if (word == "ul") {
            st.underline = on;
        } else if (word == "ulnone") {
            st.underline = false;
        } else if (word == "plain") {
            st.bold = st.italic = st.underline = false;
        } else if (word == "uc" && hasNumber) {
            st.skipAfterUnicode = static_cast<int>(number);
        } else if (word == "u" && hasNumber) {
            const long code = number < 0 ? number + 65536 : number;
            text(QString(QChar(static_cast<char16_t>(code))));
            // The fallback characters that follow a \u for older readers.
            for (int k = 0; k < st.skipAfterUnicode && i_ < s_.size(); ++k) {
                if (s_[i_] == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] == '\'')
                    i_ += 4;
                else if (s_[i_] == '{' || s_[i_] == '}')
                    break;
                else
                    ++i_;
            }
        }
        apply(st);
    }

    void apply(const Style& st) { want_ = st; }

    void text(const QString& t)
    {
        if (want_.bold != open_.bold || want_.italic != open_.italic || want_.underline != open_.underline) {
            closeRuns();
            if (want_.bold)
                html_ += QStringLiteral("<b>");
            if (want_.italic)
                html_ += QStringLiteral("<i>");
            if (want_.underline)
                html_ += QStringLiteral("<u>");
            open_ = want_;
        }
        QString escaped = t.toHtmlEscaped();
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html_ += escaped;
    }

    void closeRuns()
    {
        if (open_.underline)
            html_ += QStringLiteral("</u>");
        if (open_.italic)
            html_ += QStringLiteral("</i>");
        if (open_.bold)
            html_ += QStringLiteral("</b>");
        open_ = Style{};
    }

    std::string_view s_;
    std::size_t i_ = 0;
    Style want_, open_;
    QString html_;
};

} // namespace

QString RtfToHtml(std::string_view rtf)
{
    std::size_t start = 0;
    while (start < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[start])))
        ++start;
    if (rtf.substr(start, 5) != "{\\rtf")
        return {};
    return Converter(rtf.substr(start)).run();
}

} // namespace mrv::kestrani
