/*
 * Parses IPv4 and IPv6 addresses and subnets from text, tests loopback and subnet membership, and
 * writes addresses back as text. IPv4 text goes through a hand-written parser that takes shortened
 * forms; IPv6 text goes to inet_pton once any zone after '%' is dropped. An IPv4 address uses the
 * first four bytes of m_bytes and sets m_isV4. A Subnet holds bytes of the same layout with host
 * bits cleared, plus a prefix length, and membership compares only those prefix bits within one
 * family.
 */
#include "kestova/services/IpAddress.h"

#include <arpa/inet.h>

#include <cstring>

namespace kestova {

namespace {

// Up to four dot-separated decimal parts, the last filling the bytes left
// ("127.1" is 127.0.0.1), as addresses are written by hand.
std::optional<std::array<std::uint8_t, 4>> parseV4(QStringView text, int *partsSeen = nullptr)
{
    const QList<QStringView> parts = text.split(QLatin1Char('.'));
    // Empty text still splits into one empty part, which the check below rejects.
    if (parts.isEmpty() || parts.size() > 4)
        return std::nullopt;
    std::array<std::uint8_t, 4> bytes{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts.at(i);
        // Ten digits is enough for the largest 32-bit value, so the 64-bit sum cannot overflow.
        if (part.isEmpty() || part.size() > 10)
            return std::nullopt;
        std::uint64_t value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + std::uint64_t(c.unicode() - '0');
        }
        const bool last = i == parts.size() - 1;
        const int width = last ? int(4 - i) : 1;
        // The part must fit its width: in "127.1" the 1 has three bytes, so bytes 1 to 3 become 0,
        // 0, 1, while "1.256" fails because 256 needs two bits more than its one byte.
        if (value >> (8 * width))
            return std::nullopt;
        // Fills from the lowest byte of the part's width upward, so the most significant byte
        // lands first.
        for (int b = width - 1; b >= 0; --b) {
            bytes[size_t(i + b)] = std::uint8_t(value & 0xff);
            value >>= 8;
        }
    }
    if (partsSeen)
        *partsSeen = int(parts.size());
    return bytes;
}

bool sameUnderPrefix(const std::uint8_t *a, const std::uint8_t *b, int prefixLength)
{
    // For a prefix of 20, two whole bytes are compared and the third under the mask 0xf0.
    const int whole = prefixLength / 8;
    if (std::memcmp(a, b, size_t(whole)) != 0)
        return false;
    const int rest = prefixLength % 8;
    if (rest == 0)
        return true;
    const auto mask = std::uint8_t(0xff << (8 - rest));
    return (a[whole] & mask) == (b[whole] & mask);
}

// The length of a mask written as an address ("255.255.0.0" is 16); -1 when
// its bits are not one run from the top.
int maskLength(const std::array<std::uint8_t, 4> &mask)
{
    const std::uint32_t bits =
        (std::uint32_t(mask[0]) << 24) | (mask[1] << 16) | (mask[2] << 8) | std::uint32_t(mask[3]);
    int length = 0;
    while (length < 32 && (bits & (0x80000000u >> length)))
        ++length;
    const std::uint32_t expected = length == 0 ? 0 : ~std::uint32_t(0) << (32 - length);
    return bits == expected ? length : -1;
}

} // namespace

std::optional<IpAddress> IpAddress::parse(QStringView text)
{
    IpAddress address;
    if (!text.contains(QLatin1Char(':'))) {
        const auto v4 = parseV4(text);
        if (!v4)
            return std::nullopt;
        std::memcpy(address.m_bytes.data(), v4->data(), 4);
        address.m_isV4 = true;
        return address;
    }
    const qsizetype zone = text.indexOf(QLatin1Char('%'));
    // A zone must have an address before it and a name after it; the name itself is dropped.
    if (zone == 0 || zone == text.size() - 1)
        return std::nullopt;
    const QByteArray latin = (zone > 0 ? text.first(zone) : text).toLatin1();
    // The view is cut at a NUL byte by inet_pton, so text holding one would parse as something
    // shorter.
    if (latin.size() > INET6_ADDRSTRLEN || latin.contains('\0'))
        return std::nullopt;
    if (::inet_pton(AF_INET6, latin.constData(), address.m_bytes.data()) != 1)
        return std::nullopt;
    return address;
}

std::optional<IpAddress::Subnet> IpAddress::parseSubnet(QStringView text)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash <= 0 || slash == text.size() - 1)
        return std::nullopt;
    const QStringView network = text.first(slash);
    const QStringView length = text.sliced(slash + 1);
    Subnet subnet;
    int maxLength = 128;
    if (network.contains(QLatin1Char(':'))) {
        const std::optional<IpAddress> address = parse(network);
        if (!address)
            return std::nullopt;
        subnet.bytes = address->m_bytes;
    } else {
        // A shortened network counts its parts from the left ("10/8",
        // "192.168.1/24"), unlike a shortened address.
        const QList<QStringView> parts = network.split(QLatin1Char('.'));
        if (parts.size() > 4)
            return std::nullopt;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            bool ok = false;
            const uint value = parts.at(i).toUInt(&ok, 10);
            // toUInt accepts a leading plus and an empty part gives ok false, so "10.+1/16" and
            // "10./8" are both refused.
            if (!ok || value > 255 || parts.at(i).startsWith(QLatin1Char('+')))
                return std::nullopt;
            subnet.bytes[size_t(i)] = std::uint8_t(value);
        }
        subnet.isV4 = true;
        maxLength = 32;
    }
    int prefix = -1;
    if (subnet.isV4 && length.contains(QLatin1Char('.'))) {
        int parts = 0;
        const auto mask = parseV4(length, &parts);
        if (!mask || parts != 4)
            return std::nullopt;
        prefix = maskLength(*mask);
    } else {
        bool ok = false;
        const uint value = length.toUInt(&ok, 10);
        // An IPv6 length written as a mask never parses here, so it stays -1 and is refused.
        if (ok && !length.startsWith(QLatin1Char('+')) && value <= uint(maxLength))
            prefix = int(value);
    }
    if (prefix < 0)
        return std::nullopt;
    subnet.prefixLength = prefix;
    // The host's bits do not count.
    for (int bit = prefix; bit < maxLength; ++bit)
        subnet.bytes[size_t(bit / 8)] &= std::uint8_t(~(0x80 >> (bit % 8)));
    return subnet;
}

bool IpAddress::isLoopback() const
{
    if (m_isV4)
        return m_bytes[0] == 127;
    static constexpr std::array<std::uint8_t, 16> loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (m_bytes == loopback)
        return true;
    // ::ffff:127.x.y.z
    static constexpr std::uint8_t v4Mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // Only this mapped form counts; a mapped address is still not in an IPv4 subnet, since
    // isInSubnet requires matching families.
    return std::memcmp(m_bytes.data(), v4Mapped, 12) == 0 && m_bytes[12] == 127;
}

bool IpAddress::isInSubnet(const Subnet &subnet) const
{
    return m_isV4 == subnet.isV4 && sameUnderPrefix(m_bytes.data(), subnet.bytes.data(), subnet.prefixLength);
}

QString IpAddress::toString() const
{
    char text[INET6_ADDRSTRLEN] = {};
    // An IPv4 address writes only its first four bytes; a failure gives an empty string.
    if (!::inet_ntop(m_isV4 ? AF_INET : AF_INET6, m_bytes.data(), text, sizeof text))
        return {};
    return QString::fromLatin1(text);
}

} // namespace kestova
