// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/no_proxy.h"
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

struct NoProxyCase {
    const char *name;
    const char *noProxy;
    const char *target;
    bool bypassed;

    friend std::ostream &operator<<(std::ostream &out, const NoProxyCase &c) { return out << c.name; }
};

class NoProxyTest : public testing::TestWithParam<NoProxyCase> {};

TEST_P(NoProxyTest, DecidesWhetherTheTargetGoesDirect)
{
    EXPECT_EQ(device::bypassesProxy(QString::fromLatin1(GetParam().noProxy), QUrl(QString::fromLatin1(GetParam().target))),
              GetParam().bypassed);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, NoProxyTest,
    testing::Values(NoProxyCase{"Empty", "", "http://127.0.0.1/upload", false},
                    NoProxyCase{"Star", "*", "http://panel.lan/upload", true},
                    NoProxyCase{"StarAmongOthers", "a.com, *", "http://10.1.2.3/upload", true},
                    NoProxyCase{"Address", "127.0.0.1", "http://127.0.0.1:8080/upload", true},
                    NoProxyCase{"OtherAddress", "127.0.0.2", "http://127.0.0.1/upload", false},
                    NoProxyCase{"Name", "localhost", "http://localhost:8080/upload", true},
                    NoProxyCase{"NameIsNotResolved", "localhost", "http://127.0.0.1/upload", false},
                    NoProxyCase{"DomainCoversItself", "example.com", "http://example.com/x", true},
                    NoProxyCase{"DomainCoversNamesBelow", "example.com", "http://panel.example.com/x", true},
                    NoProxyCase{"LeadingDotCoversItself", ".example.com", "http://example.com/x", true},
                    NoProxyCase{"LeadingDotCoversNamesBelow", ".example.com", "http://a.b.example.com/x", true},
                    NoProxyCase{"DomainIsNotASuffixOfAWord", "example.com", "http://badexample.com/x", false},
                    NoProxyCase{"CaseAndBlanksIgnored", "  Panel.LAN  ,x", "http://PANEL.lan/x", true},
                    NoProxyCase{"TrailingDotOfTheTarget", "panel.lan", "http://panel.lan./x", true},
                    NoProxyCase{"Ipv4Range", "192.168.0.0/16", "http://192.168.1.50/upload", true},
                    NoProxyCase{"OutsideIpv4Range", "192.168.0.0/24", "http://192.168.1.50/upload", false},
                    NoProxyCase{"RangeDoesNotMatchNames", "10.0.0.0/8", "http://panel.lan/x", false},
                    NoProxyCase{"Ipv6Address", "::1", "http://[::1]:8080/upload", true},
                    NoProxyCase{"BracketedIpv6Address", "[::1]", "http://[::1]/upload", true},
                    NoProxyCase{"Ipv6Range", "fd00::/8", "http://[fd12:3456::1]/upload", true},
                    NoProxyCase{"OutsideIpv6Range", "fd00::/8", "http://[fe80::1]/upload", false},
                    NoProxyCase{"PortMatches", "panel.lan:8080", "http://panel.lan:8080/x", true},
                    NoProxyCase{"PortDiffers", "panel.lan:8080", "http://panel.lan:9090/x", false},
                    NoProxyCase{"SchemePort", "panel.lan:80", "http://panel.lan/x", true},
                    NoProxyCase{"AddressWithPort", "127.0.0.1:8080", "http://127.0.0.1:8080/x", true},
                    NoProxyCase{"BracketedIpv6WithPort", "[::1]:8080", "http://[::1]:8080/x", true},
                    NoProxyCase{"BracketedIpv6OtherPort", "[::1]:8080", "http://[::1]:80/x", false},
                    NoProxyCase{"BadPortIsSkipped", "panel.lan:x, other", "http://panel.lan/x", false}),
    testing::PrintToStringParamName());

struct CredentialCase {
    const char *name;
    const char *url;
    const char *user;
    const char *password;

    friend std::ostream &operator<<(std::ostream &out, const CredentialCase &c) { return out << c.name; }
};

class ProxyCredentialsTest : public testing::TestWithParam<CredentialCase> {};

TEST_P(ProxyCredentialsTest, ComeFromTheUrlDecoded)
{
    const device::ProxyCredentials credentials = device::proxyCredentialsFromUrl(QString::fromLatin1(GetParam().url));
    EXPECT_EQ(credentials.user, QString::fromLatin1(GetParam().user));
    EXPECT_EQ(credentials.password, QString::fromLatin1(GetParam().password));
}

INSTANTIATE_TEST_SUITE_P(Urls, ProxyCredentialsTest,
                         testing::Values(CredentialCase{"UserAndPassword", "http://user:secret@h:3128", "user", "secret"},
                                         CredentialCase{"PercentEncoded", "http://us%40er:p%3Ass@h:3128/", "us@er", "p:ss"},
                                         CredentialCase{"UserOnly", "http://user@h:3128", "user", ""},
                                         CredentialCase{"None", "http://h:3128", "", ""},
                                         CredentialCase{"NoScheme", "h:3128", "", ""}),
                         testing::PrintToStringParamName());

// Sets the proxy variables for one test and takes them away after it.
class ProxyEnvironment : public testing::Test {
protected:
    void TearDown() override
    {
        for (const char *name : {"http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
    }
};

TEST_F(ProxyEnvironment, UploadProxyCarriesTheCredentials)
{
    qputenv("http_proxy", "http://frame:s3cret@proxy.example:3128/");
    const QNetworkProxy proxy = device::uploadProxy(QUrl(QStringLiteral("http://192.168.1.50/upload")));
    EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxy.hostName(), QStringLiteral("proxy.example"));
    EXPECT_EQ(proxy.port(), 3128);
    EXPECT_EQ(proxy.user(), QStringLiteral("frame"));
    EXPECT_EQ(proxy.password(), QStringLiteral("s3cret"));
}

TEST_F(ProxyEnvironment, UploadGoesDirectToATargetNoProxyNames)
{
    qputenv("http_proxy", "http://proxy.example:3128/");
    for (const char *name : {"no_proxy", "NO_PROXY"}) {
        qputenv(name, "localhost,127.0.0.0/8");
        EXPECT_EQ(device::uploadProxy(QUrl(QStringLiteral("http://127.0.0.1:8080/upload"))).type(),
                  QNetworkProxy::NoProxy)
            << name;
        EXPECT_EQ(device::uploadProxy(QUrl(QStringLiteral("http://192.168.1.50/upload"))).type(),
                  QNetworkProxy::HttpProxy)
            << name;
        qunsetenv(name);
    }
}

TEST_F(ProxyEnvironment, LowerCaseNoProxyWins)
{
    qputenv("http_proxy", "http://proxy.example:3128/");
    qputenv("no_proxy", "other.lan");
    qputenv("NO_PROXY", "*");
    EXPECT_EQ(device::uploadProxy(QUrl(QStringLiteral("http://panel.lan/upload"))).type(), QNetworkProxy::HttpProxy);
}

} // namespace
