#include <gtest/gtest.h>

#include "platform/storage/ObjectStorageClient.h"
#include "platform/storage/SigV4.h"
#include "platform/storage/StorageErrorXml.h"

using Engine::SigV4;
using Engine::SigV4Request;

namespace {

// AWS's Signature V4 test suite: key AKIDEXAMPLE, service "service", us-east-1, 20150830T123600Z.
TEST(SigV4Test, TestSuiteVectors) {
    const Engine::SigV4Credentials creds{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", ""};
    const std::string date = "20150830T123600Z";
    const std::string empty = SigV4::Sha256Hex("");
    struct Case {
        const char* name;
        SigV4Request request;
        const char* signature;
    } cases[] = {
        {"get-vanilla",
         {"GET", "/", {}, {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", date}}, empty},
         "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
        {"get-vanilla-query-order-key-case",
         {"GET", "/", {{"Param2", "value2"}, {"Param1", "value1"}}, {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", date}}, empty},
         "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SigV4::Authorization(c.request, creds, "us-east-1", "service", date),
                  std::string("AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
                              "SignedHeaders=host;x-amz-date, Signature=") + c.signature);
    }
    EXPECT_EQ(SigV4::CanonicalRequest(cases[0].request),
              "GET\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n" + empty);
}

// The header-signing examples of the S3 documentation (examplebucket, 20130524T000000Z).
TEST(SigV4Test, S3HeaderSigningExamples) {
    const Engine::SigV4Credentials creds{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", ""};
    const std::string date = "20130524T000000Z";
    const std::string host = "examplebucket.s3.amazonaws.com";
    const std::string empty = SigV4::Sha256Hex("");
    const std::string put = SigV4::Sha256Hex("Welcome to Amazon S3.");
    EXPECT_EQ(put, "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");
    struct Case {
        const char* name;
        SigV4Request request;
        const char* signature;
    } cases[] = {
        {"GET object",
         {"GET", "/test.txt", {}, {{"Host", host}, {"Range", "bytes=0-9"}, {"x-amz-content-sha256", empty}, {"x-amz-date", date}}, empty},
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"PUT object",
         {"PUT", "/" + SigV4::UriEncode("test$file.text", true), {},
          {{"Host", host}, {"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-date", date},
           {"x-amz-storage-class", "REDUCED_REDUNDANCY"}, {"x-amz-content-sha256", put}}, put},
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        {"GET bucket lifecycle",
         {"GET", "/", {{"lifecycle", ""}}, {{"Host", host}, {"x-amz-date", date}, {"x-amz-content-sha256", empty}}, empty},
         "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        {"GET bucket list",
         {"GET", "/", {{"max-keys", "2"}, {"prefix", "J"}}, {{"Host", host}, {"x-amz-date", date}, {"x-amz-content-sha256", empty}}, empty},
         "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string auth = SigV4::Authorization(c.request, creds, "us-east-1", "s3", date);
        EXPECT_NE(auth.find(std::string("Signature=") + c.signature), std::string::npos) << auth;
    }
}

TEST(SigV4Test, ObjectKeysEncodePerSegment) {
    struct Case {
        const char* key;
        const char* encoded;  // null: refused
    } cases[] = {
        {"avatars/42.png", "avatars/42.png"},
        {"a b/你.txt", "a%20b/%E4%BD%A0.txt"},
        {"x/../y", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"a/./b", nullptr},
        {"", nullptr},
        {"k~_-.x", "k~_-.x"},
        {"100%+?#", "100%25%2B%3F%23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string error;
        auto got = Engine::ObjectStorageClient::EncodeKey(c.key, &error);
        if (c.encoded) {
            ASSERT_TRUE(got.has_value()) << error;
            EXPECT_EQ(*got, c.encoded);
        } else {
            EXPECT_FALSE(got.has_value());
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(SigV4Test, BucketAddressing) {
    Engine::ObjectStorageClient vhost({"https://oss.example.com/", "us-east-1", false, 0}, {});
    EXPECT_EQ(vhost.ObjectUrl("bucket1", "a b/c.png").value_or("?"), "https://bucket1.oss.example.com/a%20b/c.png");
    Engine::ObjectStorageClient path({"http://127.0.0.1:9000", "us-east-1", true, 0}, {});
    EXPECT_EQ(path.ObjectUrl("bucket1", "k").value_or("?"), "http://127.0.0.1:9000/bucket1/k");
    // Cleartext only to loopback; odd buckets refused.
    Engine::ObjectStorageClient plain({"http://oss.example.com", "us-east-1", false, 0}, {});
    EXPECT_FALSE(plain.ObjectUrl("bucket1", "k").has_value());
    EXPECT_FALSE(vhost.ObjectUrl("Bad/Bucket", "k").has_value());
}

TEST(StorageErrorXmlTest, Fields) {
    auto e = Engine::StorageErrorXml::Parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>SignatureDoesNotMatch</Code>"
        "<Message>The request &amp; &lt;signature&gt; &#x4F60;</Message><StringToSign>a\nb</StringToSign>"
        "<RequestId>4442587FB7D0A2F9</RequestId><HostId><![CDATA[host/id=]]></HostId><Extra><In>x</In></Extra></Error>");
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, "SignatureDoesNotMatch");
    EXPECT_EQ(e->message, "The request & <signature> 你");
    EXPECT_EQ(e->requestId, "4442587FB7D0A2F9");
    EXPECT_EQ(e->hostId, "host/id=");

    auto partial = Engine::StorageErrorXml::Parse("<Error><Code>NoSuchBucket</Code></Error>");
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->message, "");
    EXPECT_EQ(partial->hostId, "");
    for (const char* bad : {"", "not xml", "<Other><Code>x</Code></Other>", "<Error><Code>x</Error", "<Error><Code>x"})
        EXPECT_FALSE(Engine::StorageErrorXml::Parse(bad).has_value()) << bad;
}

}  // namespace
