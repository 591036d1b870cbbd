// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/system_proxy.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ProxyCase {
    const char *name;
    const char *text;
    bool found;
    const char *host;
    int port;

    friend std::ostream &operator<<(std::ostream &out, const ProxyCase &c) { return out << c.name; }
};

class ProxyTextTest : public testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyTextTest, SplitsIntoHostAndPort)
{
    const device::ProxySetting proxy = device::parseProxyText(QString::fromLatin1(GetParam().text));
    EXPECT_EQ(proxy.Found, GetParam().found);
    EXPECT_EQ(proxy.Host, QString::fromLatin1(GetParam().host));
    EXPECT_EQ(proxy.Port, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Texts, ProxyTextTest,
                         testing::Values(ProxyCase{"HttpEntryOfList", "http=H:8080;https=H2:8443", true, "H", 8080},
                                         ProxyCase{"HttpEntryLast", "https=H2:8443;http=H:8080", true, "H", 8080},
                                         ProxyCase{"HostAndPort", "H:3128", true, "H", 3128},
                                         ProxyCase{"HostOnly", "H", true, "H", 0},
                                         ProxyCase{"PortNotANumber", "H:abc", true, "H", 0},
                                         ProxyCase{"Empty", "", false, "", 0}),
                         testing::PrintToStringParamName());

struct UrlCase {
    const char *name;
    const char *text;
    const char *reduced;

    friend std::ostream &operator<<(std::ostream &out, const UrlCase &c) { return out << c.name; }
};

class ProxyUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(ProxyUrlTest, UrlBecomesHostAndPort)
{
    EXPECT_EQ(device::proxyTextFromUrl(QString::fromLatin1(GetParam().text)),
              QString::fromLatin1(GetParam().reduced));
}

INSTANTIATE_TEST_SUITE_P(Urls, ProxyUrlTest,
                         testing::Values(UrlCase{"HostAndPort", "http://h:3128/", "h:3128"},
                                         UrlCase{"UserAndPasswordDropped", "http://user:secret@h:3128", "h:3128"},
                                         UrlCase{"HostOnly", "http://h/", "h"},
                                         UrlCase{"NoScheme", "H:3128", "H:3128"}),
                         testing::PrintToStringParamName());

TEST(ReadSystemProxy, ReadsTheEnvironmentAndLeavesPortZeroWhenUnset)
{
    qputenv("http_proxy", "http://proxy.example:3128/");
    bool found = false;
    QString host;
    int port = 0;
    device::ReadSystemProxy(found, host, port);
    EXPECT_TRUE(found);
    EXPECT_EQ(host, QStringLiteral("proxy.example"));
    EXPECT_EQ(port, 3128);

    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    found = true;
    port = 0;
    device::ReadSystemProxy(found, host, port);
    EXPECT_FALSE(found);
    EXPECT_EQ(port, 0);
}

} // namespace
