/*
 * Walks a JSON text once to record the order of its keys. The reader descends recursively and
 * appends one Node per object or array to a flat list, where parents refer to children by index
 * and -1 marks a scalar. read() then moves the list into shared, constant storage, and member()
 * and element() return views that share it and differ only in their index. A failure anywhere in
 * the walk discards the nodes gathered so far.
 */
#include "services/json_key_order.h"

#include <QHash>

namespace {

// Deeper texts are not walked; QJsonDocument refuses them as well.
constexpr int maxDepth = 1024;

} // namespace

// A small recursive reader over valid JSON: it keeps nothing but the keys of
// objects and the shape of arrays. It stops at the first thing it cannot read.
class JsonKeyOrder::Reader
{
public:
    explicit Reader(const QByteArray &text)
        : m_text(text)
    { }

    // Parents come before their children. {"a":{"b":1},"c":[2]} gives node 0 for the root, 1 for a
    // and 2 for c; the root maps a to 1 and c to 2, node 1 maps b to -1, and node 2 holds a single
    // -1.
    QList<Node> nodes;

    bool readDocument(qsizetype &root)
    {
        skipSpace();
        return readValue(root, 0);
    }

private:
    bool readValue(qsizetype &nodeIndex, int depth)
    {
        // The index and the result say different things: true with -1 is a scalar that was read,
        // while false ends the whole walk.
        nodeIndex = -1;
        skipSpace();
        // The root is at depth 0 and each level adds one. The limit also bounds the recursion, and
        // so the stack it uses.
        if (atEnd() || depth > maxDepth)
            return false;
        const char next = peek();
        if (next == '{')
            return readObject(nodeIndex, depth);
        if (next == '[')
            return readArray(nodeIndex, depth);
        if (next == '"') {
            // A string value must be read through its escapes even though it is dropped, because
            // it may hold quotes, braces or commas that do not end it.
            QString ignored;
            return readString(ignored);
        }
        return skipScalar();
    }

    bool readObject(qsizetype &nodeIndex, int depth)
    {
        nodeIndex = nodes.size();
        nodes.append(Node());
        ++m_at; // {
        skipSpace();
        if (take('}'))
            return true;
        while (true) {
            skipSpace();
            QString key;
            if (!readString(key))
                return false;
            skipSpace();
            if (!take(':'))
                return false;
            qsizetype child = -1;
            if (!readValue(child, depth + 1))
                return false;
            // Looked up only now, after the child is read: reading it may append nodes and
            // reallocate the list, which would leave an earlier reference dangling.
            Node &object = nodes[nodeIndex];
            if (!object.members.contains(key))
                object.keys.append(key);
            // A repeated key keeps its first place but takes its last value: {"a":1,"b":2,"a":[]}
            // gives the keys a, b, with a leading to the array's node.
            object.members.insert(key, child);
            skipSpace();
            if (take('}'))
                return true;
            if (!take(','))
                return false;
        }
    }

    bool readArray(qsizetype &nodeIndex, int depth)
    {
        nodeIndex = nodes.size();
        nodes.append(Node());
        ++m_at; // [
        skipSpace();
        // The empty array is settled here because the loop demands a value on each pass; "[1,]"
        // therefore fails at the bracket after the comma.
        if (take(']'))
            return true;
        while (true) {
            qsizetype child = -1;
            if (!readValue(child, depth + 1))
                return false;
            nodes[nodeIndex].elements.append(child);
            skipSpace();
            if (take(']'))
                return true;
            if (!take(','))
                return false;
        }
    }

    // A string with its escapes decoded, as QJsonDocument decodes keys.
    bool readString(QString &out)
    {
        if (!take('"'))
            return false;
        // Bytes are collected and decoded together, since one character may take several UTF-8
        // bytes.
        QByteArray plain;
        while (!atEnd()) {
            const char c = m_text.at(m_at++);
            if (c == '"') {
                out += QString::fromUtf8(plain);
                return true;
            }
            if (c != '\\') {
                plain.append(c);
                continue;
            }
            if (atEnd())
                return false;
            const char escape = m_text.at(m_at++);
            if (escape == 'u') {
                out += QString::fromUtf8(std::exchange(plain, QByteArray()));
                if (!readUnicodeEscape(out))
                    return false;
                continue;
            }
            static const QHash<char, char> simple { { '"', '"' }, { '\\', '\\' }, { '/', '/' },
                { 'b', '\b' }, { 'f', '\f' }, { 'n', '\n' }, { 'r', '\r' }, { 't', '\t' } };
            const auto found = simple.constFind(escape);
            if (found == simple.cend())
                return false;
            plain.append(*found);
        }
        return false;
    }

    // Four hex digits after "\u"; a surrogate pair is two such escapes, which
    // append to one QString as they stand.
    bool readUnicodeEscape(QString &out)
    {
        // mid() would quietly return fewer than four digits at the end of the text, so the length
        // is checked first.
        if (m_at + 4 > m_text.size())
            return false;
        bool ok = false;
        const uint unit = m_text.mid(m_at, 4).toUInt(&ok, 16);
        if (!ok)
            return false;
        m_at += 4;
        out.append(QChar(char16_t(unit)));
        return true;
    }

    bool skipScalar()
    {
        // Numbers, true, false and null are skipped up to the next delimiter without checking
        // their spelling. At least one character is required, so a missing value, as in {"a":},
        // fails.
        const qsizetype start = m_at;
        while (!atEnd()) {
            const char c = peek();
            if (c == ',' || c == '}' || c == ']' || isSpace(c))
                break;
            ++m_at;
        }
        return m_at > start;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void skipSpace()
    {
        while (!atEnd() && isSpace(peek()))
            ++m_at;
    }
    bool atEnd() const { return m_at >= m_text.size(); }
    // Callers must rule out the end of the text first.
    char peek() const { return m_text.at(m_at); }
    bool take(char c)
    {
        if (atEnd() || peek() != c)
            return false;
        ++m_at;
        return true;
    }

    // Only a reference, so the text must outlive the reader; read() uses it within a single call.
    const QByteArray &m_text;
    qsizetype m_at = 0;
};

JsonKeyOrder JsonKeyOrder::read(const QByteArray &utf8)
{
    Reader reader(utf8);
    qsizetype root = -1;
    // A text that is a lone scalar reads well but leaves root at -1, and so gives an empty view
    // too.
    if (!reader.readDocument(root) || root < 0)
        return {};
    return JsonKeyOrder(std::make_shared<const QList<Node>>(std::move(reader.nodes)), root);
}

const JsonKeyOrder::Node *JsonKeyOrder::node() const
{
    // Covers the default view, which has no list, and the -1 of a scalar or an absent member.
    if (!m_nodes || m_index < 0 || m_index >= m_nodes->size())
        return nullptr;
    return &m_nodes->at(m_index);
}

QStringList JsonKeyOrder::keys() const
{
    const Node *current = node();
    return current ? current->keys : QStringList();
}

JsonKeyOrder JsonKeyOrder::member(const QString &key) const
{
    const Node *current = node();
    if (!current)
        return {};
    // An unknown key and a scalar member both give -1, so a chain of lookups can run past the end
    // of the data and simply stays empty.
    return JsonKeyOrder(m_nodes, current->members.value(key, -1));
}

JsonKeyOrder JsonKeyOrder::element(qsizetype index) const
{
    const Node *current = node();
    // An object's node has no elements, so every index into it ends here.
    if (!current || index < 0 || index >= current->elements.size())
        return {};
    return JsonKeyOrder(m_nodes, current->elements.at(index));
}
