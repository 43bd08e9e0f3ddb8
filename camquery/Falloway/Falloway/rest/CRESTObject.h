#pragma once
// Base of the XML documents of the cameras' REST interfaces (ISAPI, PSIA).
// An object holds the document's values as plain members, builds the XML
// text from them and fills them again from the XML text of an answer. Each
// object owns its own DOM document and is used on one thread.
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace mrv::falloway::resthikvision {

class CRESTObject {
public:
    CRESTObject() = default;
    virtual ~CRESTObject() = default;
    CRESTObject(const CRESTObject&) = delete;
    CRESTObject& operator=(const CRESTObject&) = delete;

    // Members to XML text (XML()); returns 0.
    virtual int BuildXML();
    // XML text to members, starting from Reset(); -1 when the text yields no
    // root element (the members then keep their defaults).
    virtual int ParseXML(const std::string& xml);
    // Members to their defaults, nested objects and list items deleted,
    // embedded objects reset.
    virtual int Reset() { return 0; }

    // The text made by the last BuildXML.
    const std::string& XML() const { return m_xml; }
    // The root element of this object's DOM document (after BuildXML or ParseXML).
    pugi::xml_node root() const { return m_doc.document_element(); }

protected:
    // Root element name and whether it carries version="1.0".
    virtual const char* rootName() const = 0;
    virtual bool versioned() const { return false; }
    virtual void writeMembers(pugi::xml_node root) = 0;
    virtual void readMembers(pugi::xml_node root) = 0;

    // Element operations.
    void AppendChild(pugi::xml_node parent, pugi::xml_node child);
    void AddTextElement(pugi::xml_node parent, const char* name, const std::string& text);
    void AddIntElement(pugi::xml_node parent, const char* name, int value);
    void AddBoolElement(pugi::xml_node parent, const char* name, bool value);
    void AddObjectElement(pugi::xml_node parent, CRESTObject& nested);
    // 0 found, -1 not found. Names are compared without a namespace prefix.
    // GetIntElement leaves `out` as it is when the text begins with no
    // number, and returns -1 with `out` unchanged when the number does not
    // fit an int.
    static int GetTextElement(pugi::xml_node node, const char* name, std::string& out);
    static int GetIntElement(pugi::xml_node node, const char* name, int& out);
    static int GetBoolElement(pugi::xml_node node, const char* name, bool& out);
    static int GetObjectElement(pugi::xml_node node, const char* name, CRESTObject& nested);

    // Reads a nested object that exists only while its element is present.
    template <typename T> static void GetNested(pugi::xml_node node, const char* name, std::unique_ptr<T>& nested)
    {
        if (pugi::xml_node child = findChild(node, name)) {
            nested = std::make_unique<T>();
            nested->ParseXML(nodeText(child));
        }
    }
    // Reads every direct child named `name` into a new item, in document order.
    template <typename T> static void GetList(pugi::xml_node node, const char* name, std::vector<std::unique_ptr<T>>& list)
    {
        list.clear();
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element || !sameName(child.name(), name))
                continue;
            list.push_back(std::make_unique<T>());
            list.back()->ParseXML(nodeText(child));
        }
    }

    static pugi::xml_node findChild(pugi::xml_node node, const char* name);
    static bool sameName(const char* qualified, const char* name);
    static std::string nodeText(pugi::xml_node node);

    // The DOM document: what BuildXML built, or the answer ParseXML read.
    pugi::xml_document m_doc;

private:
    std::string m_xml;
};

} // namespace mrv::falloway::resthikvision
