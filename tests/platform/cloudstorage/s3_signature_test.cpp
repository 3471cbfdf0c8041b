#include "platform/cloudstorage/s3_signature.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The published example of a signed GET with a range (example keys only).
S3SigningInput publishedExample() {
  S3SigningInput input;
  input.method = "GET";
  input.path = "/test.txt";
  input.payloadHash = kS3EmptyPayloadHash;
  input.amzDate = "20130524T000000Z";
  input.region = "us-east-1";
  input.headers = {{"Host", "examplebucket.s3.amazonaws.com"},
                   {"Range", "bytes=0-9"},
                   {"x-amz-content-sha256", kS3EmptyPayloadHash},
                   {"x-amz-date", "20130524T000000Z"}};
  return input;
}

const S3Credentials kExampleKeys{"AKIAIOSFODNN7EXAMPLE",
                                 "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"};

TEST(S3SignatureTest, PublishedExampleGivesPublishedSignature) {
  S3SigningInput input = publishedExample();
  EXPECT_EQ(
      s3CanonicalRequest(input),
      "GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
      "x-amz-content-sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
      "x-amz-date:20130524T000000Z\n\nhost;range;x-amz-content-sha256;x-amz-date\n"
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(s3StringToSign(input),
            "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
            "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972");
  EXPECT_EQ(s3Signature(input, kExampleKeys),
            "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
  EXPECT_EQ(s3AuthorizationHeader(input, kExampleKeys),
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
            "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
            "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

TEST(S3SignatureTest, AnyChangedInputChangesTheSignature) {
  const std::string reference = s3Signature(publishedExample(), kExampleKeys);
  struct Case {
    const char* what;
    void (*change)(S3SigningInput&, S3Credentials&);
  };
  const Case cases[] = {
      {"path", [](S3SigningInput& i, S3Credentials&) { i.path = "/test2.txt"; }},
      {"date", [](S3SigningInput& i, S3Credentials&) { i.amzDate = "20130525T000000Z"; }},
      {"region", [](S3SigningInput& i, S3Credentials&) { i.region = "eu-west-1"; }},
      {"header", [](S3SigningInput& i, S3Credentials&) { i.headers[1].second = "bytes=0-10"; }},
      {"secret", [](S3SigningInput&, S3Credentials& k) { k.secretAccessKey.back() = 'X'; }},
  };
  for (const auto& c : cases) {
    S3SigningInput input = publishedExample();
    S3Credentials keys = kExampleKeys;
    c.change(input, keys);
    EXPECT_NE(s3Signature(input, keys), reference) << c.what;
  }
}

TEST(S3SignatureTest, EncodingAndDates) {
  EXPECT_EQ(s3UriEncode("/a b/ä~x+y", true), "/a%20b/%C3%A4~x%2By");
  EXPECT_EQ(s3UriEncode("a/b", false), "a%2Fb");
  EXPECT_EQ(s3AmzDate(1369353600000), "20130524T000000Z");
}

}  // namespace
}  // namespace platform
