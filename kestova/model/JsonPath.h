#pragma once

#include <QAnyStringView>
#include <QString>

namespace kestova {

// Where a decoder is inside a document. Segments live on the decoder's stack
// and point at their parent, so reading costs no allocation; the text form
// is built only when an error names the path. Keys are UTF-16 or UTF-8
// views, whichever the reader has at hand.
class JsonPath {
public:
    JsonPath() = default;
    JsonPath(const JsonPath &parent, QAnyStringView key) : m_parent(&parent), m_key(key) {}
    JsonPath(const JsonPath &parent, qsizetype index) : m_parent(&parent), m_index(index) {}

    JsonPath key(QAnyStringView key) const { return JsonPath(*this, key); }
    JsonPath index(qsizetype index) const { return JsonPath(*this, index); }
    bool isRoot() const { return m_parent == nullptr; }

    // "txns[3].payments[0].method"; empty for the root.
    QString toString() const;

private:
    const JsonPath *m_parent = nullptr;
    QAnyStringView m_key;
    qsizetype m_index = -1;
};

} // namespace kestova
