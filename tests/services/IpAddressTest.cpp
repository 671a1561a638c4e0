// Addresses read from text, as the update check, the language model's
// endpoint and the proxy's exceptions ask of them.
#include "kestova/services/IpAddress.h"

#include <gtest/gtest.h>

using namespace kestova;

TEST(IpAddress, ReadsAddressesAndTellsThisComputer)
{
    const struct {
        const char *text;
        bool address;
        bool loopback;
        const char *written; // as written back
    } cases[] = {
        {"127.0.0.1", true, true, "127.0.0.1"},
        {"127.255.3.4", true, true, "127.255.3.4"},
        {"127.1", true, true, "127.0.0.1"},
        {"10.1.2", true, false, "10.1.0.2"},
        {"198.51.100.4", true, false, "198.51.100.4"},
        {"128.0.0.1", true, false, "128.0.0.1"},
        {"::1", true, true, "::1"},
        {"0:0:0:0:0:0:0:1", true, true, "::1"},
        {"::ffff:127.0.0.1", true, true, "::ffff:127.0.0.1"},
        {"::ffff:10.0.0.1", true, false, "::ffff:10.0.0.1"},
        {"::2", true, false, "::2"},
        {"fe80::1%eth0", true, false, "fe80::1"},
        {"2001:db8::7", true, false, "2001:db8::7"},
        {"localhost", false, false, ""},
        {"256.0.0.1", false, false, ""},
        {"127.0.0.1.5", false, false, ""},
        {"127..1", false, false, ""},
        {"0x7f.0.0.1", false, false, ""},
        {" 127.0.0.1", false, false, ""},
        {"[::1]", false, false, ""},
        {"::1%", false, false, ""},
        {"1:2:3", false, false, ""},
        {"", false, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<IpAddress> address = IpAddress::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(address.has_value(), c.address);
        if (!address)
            continue;
        EXPECT_EQ(address->isLoopback(), c.loopback);
        EXPECT_EQ(address->toString(), QLatin1String(c.written));
    }
}

TEST(IpAddress, RangesCoverTheirAddressesOnly)
{
    const struct {
        const char *range;
        const char *address;
        bool inside;
    } cases[] = {
        {"10.0.0.0/8", "10.200.1.2", true},
        {"10.0.0.0/8", "11.0.0.1", false},
        {"10/8", "10.9.8.7", true},
        {"192.168.1/24", "192.168.1.77", true},
        {"192.168.1/24", "192.168.2.1", false},
        {"192.168.1.0/255.255.255.0", "192.168.1.9", true},
        {"192.168.1.0/255.255.0.0", "192.168.7.9", true},
        {"172.16.0.0/12", "172.31.255.255", true},
        {"172.16.0.0/12", "172.32.0.1", false},
        {"10.1.2.3/32", "10.1.2.3", true},
        {"10.1.2.3/32", "10.1.2.4", false},
        {"0.0.0.0/0", "203.0.113.5", true},
        // The host's bits of the range do not count.
        {"10.1.2.3/8", "10.9.9.9", true},
        {"fe80::/10", "fe80::1%eth0", true},
        {"fe80::/10", "fec0::1", false},
        {"2001:db8::/32", "2001:db8:1::1", true},
        // One family never covers the other.
        {"0.0.0.0/0", "::1", false},
        {"::/0", "127.0.0.1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.range) + " " + c.address);
        const auto subnet = IpAddress::parseSubnet(QString::fromLatin1(c.range));
        const auto address = IpAddress::parse(QString::fromLatin1(c.address));
        ASSERT_TRUE(subnet.has_value());
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->isInSubnet(*subnet), c.inside);
    }
    for (const char *notARange :
         {"10.0.0.0", "10.0.0.0/", "/8", "10.0.0.0/33", "::/129", "10.0.0.0/255.0.255.0", "10.0.0.0/x",
          "300/8", "10.0.0.0/+8", "name.example/8"}) {
        SCOPED_TRACE(notARange);
        EXPECT_FALSE(IpAddress::parseSubnet(QString::fromLatin1(notARange)).has_value());
    }
}
