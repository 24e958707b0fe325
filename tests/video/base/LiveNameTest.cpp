// Which names are sources, and what is told of them?
#include "video/base/LiveName.h"

#include <gtest/gtest.h>

namespace Video {
namespace {

TEST(LiveName, ProtocolsMakeASource) {
    for (const char* name : {"rtsp://camera/1", "rtsps://camera/1", "http://camera/video.ts", "https://a.b/c.m3u8",
                             "rtmp://host/app", "udp://@:1234", "tcp://10.0.0.1:9000", "srt://host:9?mode=caller"}) {
        EXPECT_TRUE(IsUrl(name)) << name;
    }
    for (const char* name :
         {"", "-", "clip.mp4", "rtsp", "rtsp:", "rtsp:/camera", "file:///clip.mp4", "gopher://host/", "://", "a/rtsp://b"}) {
        EXPECT_FALSE(IsUrl(name)) << name;
    }
}

TEST(LiveName, OnlyDevicesAreCameras) {
    EXPECT_FALSE(IsCamera("/dev/null"));
    EXPECT_FALSE(IsCamera("/dev/video-that-is-not-there"));
    EXPECT_FALSE(IsCamera("video0"));
}

TEST(LiveName, UsersAndPasswordsAreNotTold) {
    EXPECT_EQ(ShownName("rtsp://admin:1234@camera:554/1?a=b@c"), "rtsp://camera:554/1?a=b@c");
    EXPECT_EQ(ShownName("rtsp://admin:p@ss@camera/1"), "rtsp://camera/1");
    EXPECT_EQ(ShownName("http://admin@camera"), "http://camera");
    EXPECT_EQ(ShownName("rtsp://camera/a@b"), "rtsp://camera/a@b");
    EXPECT_EQ(ShownName("udp://@:1234"), "udp://@:1234");
    EXPECT_EQ(ShownName("me:secret@clip.mp4"), "me:secret@clip.mp4") << "a file";
}

TEST(LiveName, SignaturesAndTokensAreNotTold) {
    EXPECT_EQ(ShownName("https://host/a.mp4?X-Amz-Date=1&X-Amz-Signature=ab12&x-amz-expires=60"),
              "https://host/a.mp4?X-Amz-Date=1&X-Amz-Signature=***&x-amz-expires=60");
    EXPECT_EQ(ShownName("https://me:secret@host/a?sig=x&token=y#t=1"), "https://host/a?sig=***&token=***#t=1");
    EXPECT_EQ(ShownName("srt://host:9?mode=caller&passphrase=0123456789"), "srt://host:9?mode=caller&passphrase=***");
    EXPECT_EQ(ShownName("rtsp://camera/cam?channel=1&subtype=0"), "rtsp://camera/cam?channel=1&subtype=0");
    EXPECT_EQ(ShownName("https://host/a?sig"), "https://host/a?sig");
    EXPECT_EQ(ShownName("https://host/a?sig="), "https://host/a?sig=***");
    EXPECT_EQ(ShownName("https://host/a?&=&sig=1&"), "https://host/a?&=&sig=***&");
    EXPECT_EQ(ShownName("https://host/a?design=1"), "https://host/a?design=1");
    EXPECT_EQ(ShownName("clip?sig=1.mp4"), "clip?sig=1.mp4") << "a file";
}

}  // namespace
}  // namespace Video
