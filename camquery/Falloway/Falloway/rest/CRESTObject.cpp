#include "Falloway/rest/CRESTObject.h"

#include "mrv/url/Url.h"

#include <cctype>
#include <optional>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

namespace mrv::falloway::resthikvision {

int CRESTObject::BuildXML()
{
    m_doc.reset();
    pugi::xml_node top = m_doc.append_child(rootName());
    if (versioned())
        top.append_attribute("version") = "1.0";
    writeMembers(top);
    m_xml = nodeText(m_doc);
    return 0;
}

int CRESTObject::ParseXML(const std::string& xml)
{
    Reset();
    m_doc.reset();
    m_doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
    pugi::xml_node top = m_doc.document_element();
    if (!top)
        return -1;
    readMembers(top);
    return 0;
}

void CRESTObject::AppendChild(pugi::xml_node parent, pugi::xml_node child)
{
    parent.append_copy(child);
}

void CRESTObject::AddTextElement(pugi::xml_node parent, const char* name, const std::string& text)
{
    parent.append_child(name).text().set(text.c_str());
}

void CRESTObject::AddIntElement(pugi::xml_node parent, const char* name, int value)
{
    AddTextElement(parent, name, std::to_string(value));
}

void CRESTObject::AddBoolElement(pugi::xml_node parent, const char* name, bool value)
{
    AddTextElement(parent, name, value ? "true" : "false");
}

void CRESTObject::AddObjectElement(pugi::xml_node parent, CRESTObject& nested)
{
    nested.BuildXML();
    AppendChild(parent, nested.root());
}

bool CRESTObject::sameName(const char* qualified, const char* name)
{
    const char* colon = std::strchr(qualified, ':');
    return std::strcmp(colon ? colon + 1 : qualified, name) == 0;
}

pugi::xml_node CRESTObject::findChild(pugi::xml_node node, const char* name)
{
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element && sameName(child.name(), name))
            return child;
    return {};
}

std::string CRESTObject::nodeText(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

int CRESTObject::GetTextElement(pugi::xml_node node, const char* name, std::string& out)
{
    pugi::xml_node child = findChild(node, name);
    if (!child) {
        out.clear();
        return -1;
    }
    out = child.text().get();
    return 0;
}

int CRESTObject::GetIntElement(pugi::xml_node node, const char* name, int& out)
{
    std::string text;
    if (GetTextElement(node, name, text) != 0)
        return -1;
    const std::size_t digits = text.find_first_not_of(" \t\r\n\v\f");
    if (digits == std::string::npos ||
        !(std::isdigit(static_cast<unsigned char>(text[digits])) ||
          ((text[digits] == '-' || text[digits] == '+') && digits + 1 < text.size() &&
           std::isdigit(static_cast<unsigned char>(text[digits + 1])))))
        return 0; // no number: the member keeps its value
    const std::optional<int> value = mrv::url::leadingInt(text);
    if (!value)
        return -1; // a number the member cannot hold is an error, never a wrapped value
    out = *value;
    return 0;
}

int CRESTObject::GetBoolElement(pugi::xml_node node, const char* name, bool& out)
{
    std::string text;
    if (GetTextElement(node, name, text) != 0)
        return -1;
    out = strcasecmp(text.c_str(), "true") == 0;
    return 0;
}

int CRESTObject::GetObjectElement(pugi::xml_node node, const char* name, CRESTObject& nested)
{
    pugi::xml_node child = findChild(node, name);
    if (!child)
        return -1;
    nested.ParseXML(nodeText(child));
    return 0;
}

} // namespace mrv::falloway::resthikvision
