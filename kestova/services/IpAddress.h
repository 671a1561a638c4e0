#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace kestova {

// An IPv4 or IPv6 address read from text, with the few questions the
// program asks of one (is it this computer, is it in a range). Plain code,
// so that asking needs no network library in the window process.
class IpAddress {
public:
    // "127.0.0.1" (also the shortened forms "127.1" and "10.1.2"), "::1",
    // "fe80::1%eth0" (the zone is dropped), "::ffff:127.0.0.1"; nullopt for
    // anything else (names, brackets, spaces).
    static std::optional<IpAddress> parse(QStringView text);

    struct Subnet {
        // The network's address, its bits past the prefix cleared.
        std::array<std::uint8_t, 16> bytes{};
        bool isV4 = false;
        int prefixLength = 0;
    };
    // "10.0.0.0/8", "10/8", "192.168.1.0/255.255.255.0", "fe80::/10";
    // nullopt when it is no range.
    static std::optional<Subnet> parseSubnet(QStringView text);

    bool isV4() const { return m_isV4; }
    // 127.0.0.0/8, ::1, or a loopback IPv4 address written as IPv6.
    bool isLoopback() const;
    bool isInSubnet(const Subnet &subnet) const;
    QString toString() const;

    bool operator==(const IpAddress &) const = default;

private:
    // IPv4 in the first four bytes.
    std::array<std::uint8_t, 16> m_bytes{};
    bool m_isV4 = false;
};

} // namespace kestova
