// The DIDL-Lite reader, device descriptions and the records made from them, on small inline
// documents: what a server may send, well-formed or hostile.

#include "network/upnp/DidlLite.h"
#include "network/upnp/PLT_MicroMediaController.h"
#include "network/upnp/UPnPDevice.h"

#include <gtest/gtest.h>

namespace {

using namespace upnp;

// Wraps a body in a root that declares every prefix the fixtures use, so that a test fails for its
// own content and not for a missing declaration.
std::string didl(const std::string& body)
{
    return "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
           "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\">"
        + body + "</DIDL-Lite>";
}

// Two pictures and two resources let the tests tell "first" from "last". The first size is above
// 4294967295, so it would be damaged by any 32-bit step on the way.
const std::string kClip = R"(<item id="64$0" parentID="64" restricted="1">
  <dc:title>clip</dc:title><dc:creator>Someone</dc:creator><dc:date>2020-01-02</dc:date>
  <upnp:class>object.item.videoItem</upnp:class>
  <upnp:albumArtURI dlna:profileID="JPEG_TN">http://10.98.1.1:8200/AlbumArt/1.jpg</upnp:albumArtURI>
  <upnp:albumArtURI dlna:profileID="PNG_TN">http://10.98.1.1:8200/AlbumArt/2.png</upnp:albumArtURI>
  <res size="5000000000" duration="1:02:03.500" protocolInfo="http-get:*:video/mp4:*">http://10.98.1.1:8200/MediaItems/22.mp4</res>
  <res size="10" protocolInfo="http-get:*:video/mpeg:*">http://10.98.1.1:8200/MediaItems/23.mpg</res>
</item>)";

TEST(DidlLite, ReadsContainersAndItemsInOrder)
{
    auto objects = parseDidlLite(didl(R"(<container id="64" parentID="0" childCount="3">
        <dc:title>Browse Folders</dc:title><upnp:class>object.container.storageFolder</upnp:class></container>)"
        + kClip));
    // Stops here on a refused document, because the lines below dereference the optional and index
    // into the vector.
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->size(), 2u);
    const MediaObject& folder = (*objects)[0];
    EXPECT_EQ(folder.objectID, "64");
    EXPECT_EQ(folder.title, "Browse Folders");
    EXPECT_TRUE(folder.isContainer);
    EXPECT_TRUE(folder.resources.empty());

    const MediaObject& clip = (*objects)[1];
    EXPECT_FALSE(clip.isContainer);
    EXPECT_EQ(clip.objectID, "64$0");
    EXPECT_EQ(clip.parentID, "64");
    EXPECT_EQ(clip.creator, "Someone");
    EXPECT_EQ(clip.date, "2020-01-02");
    EXPECT_EQ(clip.className, "object.item.videoItem");
    ASSERT_EQ(clip.albumArts.size(), 2u);
    EXPECT_EQ(clip.albumArts[0].profile, "JPEG_TN");
    ASSERT_EQ(clip.resources.size(), 2u);
    EXPECT_EQ(clip.resources[0].uri, "http://10.98.1.1:8200/MediaItems/22.mp4");
    // 1 * 3600 + 2 * 60 + 3 = 3723; the half second is dropped, not rounded up.
    EXPECT_EQ(clip.resources[0].durationSeconds, 3723);
    EXPECT_EQ(clip.resources[0].size, 5000000000);
    EXPECT_EQ(clip.resources[0].protocolInfo, "http-get:*:video/mp4:*");
    // The object alone, with the namespaces a renderer needs to read it.
    EXPECT_NE(clip.didl.find("<DIDL-Lite"), std::string::npos);
    EXPECT_NE(clip.didl.find("xmlns:dc="), std::string::npos);
    EXPECT_NE(clip.didl.find("id=\"64$0\""), std::string::npos);
    // Reading the copy back shows that it is a complete document by itself, not a fragment that
    // relies on the server's root element.
    EXPECT_EQ(parseDidlLite(clip.didl).value().at(0).title, "clip");
    // The second argument turns the per-object copies off; the objects are still read, only their
    // document text stays empty.
    EXPECT_EQ(parseDidlLite(didl(kClip), false).value().at(0).didl, "") << "a listing keeps no documents";
}

TEST(DidlLite, RecordsFollowTheListingAndDetailRules)
{
    // Four shapes of object: a container, an item with everything, an item with no resource, and
    // one whose resource has neither size nor duration.
    auto objects = parseDidlLite(didl(R"(<container id="1" parentID="0"><dc:title>Music</dc:title>
        <upnp:class>object.container</upnp:class></container>)"
        + kClip + R"(<item id="9" parentID="0"><dc:title>no res</dc:title><upnp:class>object.item</upnp:class></item>
             <item id="10" parentID="0"><dc:title>no art</dc:title><upnp:class>object.item.audioItem</upnp:class>
             <res>http://10.98.1.1:8200/MediaItems/5.mp3</res></item>)"));
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->size(), 4u);

    // TYPE is 0 for a container and 1 for an item. The URL key is present even when there is no
    // address, so a reader of the listing can count on all three keys.
    EXPECT_EQ(
        upnp_list_entry((*objects)[0]), (foundation::Dictionary { { "TYPE", 0 }, { "NAME", "Music" }, { "URL", "" } }));
    // Of the two resources, the first one supplies the address.
    EXPECT_EQ(upnp_list_entry((*objects)[1]),
        (foundation::Dictionary {
            { "TYPE", 1 }, { "NAME", "clip" }, { "URL", "http://10.98.1.1:8200/MediaItems/22.mp4" } }));
    EXPECT_EQ(upnp_list_entry((*objects)[2]),
        (foundation::Dictionary { { "TYPE", 1 }, { "NAME", "no res" }, { "URL", "" } }));

    // Details end at the first missing value; the size keeps all 64 bits; the icon is the last picture.
    EXPECT_EQ(upnp_item_info((*objects)[1]),
        (foundation::Dictionary { { "Title", "clip" }, { "url", "http://10.98.1.1:8200/MediaItems/22.mp4" },
            { "Creator", "Someone" }, { "duration", int64_t { 3723 } }, { "size", int64_t { 5000000000 } },
            { "icon", "http://10.98.1.1:8200/AlbumArt/2.png" } }));
    // Without a resource there is no url, so the record stops after the title and the later keys
    // are absent rather than empty.
    EXPECT_EQ(upnp_item_info((*objects)[2]), (foundation::Dictionary { { "Title", "no res" } }));
    // An empty creator and a -1 for an unknown duration or size still count as values, so the
    // record runs on to the picture, and only the icon key is left out.
    EXPECT_EQ(upnp_item_info((*objects)[3]),
        (foundation::Dictionary { { "Title", "no art" }, { "url", "http://10.98.1.1:8200/MediaItems/5.mp3" },
            { "Creator", "" }, { "duration", int64_t { -1 } }, { "size", int64_t { -1 } } }));
}

TEST(DidlLite, HostileEntriesAreMadeSafe)
{
    // The third object lists six addresses that must be refused before the one that must be kept,
    // so a reader that simply took the first would be caught.
    auto objects = parseDidlLite(didl(R"(
        <container id="a" parentID="0"><dc:title>AC/DC</dc:title><upnp:class>object.container</upnp:class></container>
        <container id="b" parentID="0"><dc:title>..</dc:title><upnp:class>object.container</upnp:class></container>
        <item id="c" parentID="0"><dc:title>line&#10;break</dc:title><upnp:class>object.item</upnp:class>
          <res protocolInfo="file:*:*:*">file:///etc/passwd</res>
          <res>smb://elsewhere/share/x.mkv</res>
          <res>javascript:alert(1)</res>
          <res>http://user:pw@10.98.1.1/x.mp4</res>
          <res>http://10.98.1.1/with blank.mp4</res>
          <res>/MediaItems/relative.mp4</res>
          <res size="-5" duration="99:99:99">https://10.98.1.1/ok.mp4</res></item>
        <item parentID="0"><dc:title>no id</dc:title></item>)"));
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->size(), 3u) << "an object without an ID is dropped";
    // Titles serve as path components: a slash would split one name in two, and a bare ".." would
    // mean the parent folder, so it gets a leading underscore instead.
    EXPECT_EQ((*objects)[0].title, "AC_DC");
    EXPECT_EQ((*objects)[1].title, "_..");
    // The XML parser turns the character reference into a real line feed first, so the replacement
    // has to work on the decoded title and not on the source text.
    EXPECT_EQ((*objects)[2].title, "line_break");
    ASSERT_EQ((*objects)[2].resources.size(), 1u) << "only http(s) addresses with a host and no user info";
    EXPECT_EQ((*objects)[2].resources[0].uri, "https://10.98.1.1/ok.mp4");
    // A negative size or 99 minutes makes only that value unknown; the resource itself stays
    // usable.
    EXPECT_EQ((*objects)[2].resources[0].size, -1);
    EXPECT_EQ((*objects)[2].resources[0].durationSeconds, -1);
}

TEST(DidlLite, RefusesDocumentsThatAreNotDidlLite)
{
    // Covers empty input, plain text, a document cut off early, a foreign root element, and a DTD
    // both inline and by address.
    const char* documents[] = {
        "",
        "not xml",
        "<DIDL-Lite><item id=\"1\">",
        "<html><item id=\"1\"/></html>",
        // Entities could multiply a small answer into gigabytes; a Browse answer has no DTD.
        "<!DOCTYPE DIDL-Lite [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<DIDL-Lite><item id=\"1\"><title>&b;</title></item></DIDL-Lite>",
        "<!DOCTYPE DIDL-Lite SYSTEM \"http://10.98.1.1/evil.dtd\"><DIDL-Lite/>",
    };
    for (const char* document : documents)
        EXPECT_FALSE(parseDidlLite(document)) << document;
    // An answer with no objects is a success with an empty list, which callers must be able to
    // tell from a refused document.
    EXPECT_EQ(parseDidlLite(didl("")).value().size(), 0u);
}

TEST(DidlLite, BoundsHugeAnswers)
{
    std::string body;
    // Goes 50 objects past the limit, so that the parser has to stop by itself and not because the
    // input ended.
    for (size_t i = 0; i < kMaxObjectsPerAnswer + 50; ++i) {
        body += "<item id=\"" + std::to_string(i) + "\" parentID=\"0\"><dc:title>t</dc:title>";
        // One overfull object is enough to test the resource limit and keeps the document small.
        if (i == 0)
            for (size_t r = 0; r < kMaxResourcesPerObject + 5; ++r)
                body += "<res>http://10.98.1.1/" + std::to_string(r) + "</res>";
        body += "</item>";
    }
    auto objects = parseDidlLite(didl(body));
    ASSERT_TRUE(objects);
    // Too many objects shorten the result but do not refuse it: the caller still gets the first
    // part of the answer.
    EXPECT_EQ(objects->size(), kMaxObjectsPerAnswer);
    EXPECT_EQ(objects->front().resources.size(), kMaxResourcesPerObject);

    std::string longTitle(300, 'a');
    // The first byte of the character is the last one that fits and the second lies just outside,
    // so a plain cut at the limit would leave half a character.
    longTitle.replace(kMaxNameBytes - 1, 2, "\xc3\xa9"); // a two-byte character across the limit
    std::string cut = safeName(longTitle);
    // The whole character is given up, which makes the result one byte shorter than the limit.
    EXPECT_EQ(cut.size(), kMaxNameBytes - 1);
    EXPECT_EQ(cut, std::string(kMaxNameBytes - 1, 'a'));
}

// What we list and what a renderer is sent read alike, whatever prefixes the server declared.
TEST(DidlLite, ListingAndRendererCopyAgree)
{
    // A case that is not sendable still has to list correctly; only its copy for a renderer is
    // expected to be empty.
    const struct {
        const char* name;
        std::string document;
        std::string title;
        std::string profile;
        bool sendable;
    } cases[] = {
        { "declared", didl(kClip), "clip", "JPEG_TN", true },
        { "undeclared prefixes",
            "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\">" + kClip + "</DIDL-Lite>", "clip",
            "JPEG_TN", true },
        // libxml2 would write this namespace name unescaped: no copy rather than a broken one.
        { "namespace needing escapes",
            "<DIDL-Lite xmlns=\"urn:x&amp;&lt;y\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
            "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\">"
                + kClip + "</DIDL-Lite>",
            "clip", "JPEG_TN", false },
    };
    for (const auto& c : cases) {
        // Adds the case name to every failure in this loop body, including those from the
        // assertions that carry no message of their own.
        SCOPED_TRACE(c.name);
        auto objects = parseDidlLite(c.document);
        ASSERT_TRUE(objects);
        ASSERT_EQ(objects->size(), 1u);
        const MediaObject& clip = objects->front();
        EXPECT_EQ(clip.title, c.title);
        ASSERT_FALSE(clip.albumArts.empty());
        EXPECT_EQ(clip.albumArts[0].profile, c.profile);
        EXPECT_EQ(clip.resources.size(), 2u);
        // There is no copy to compare here, and parsing the empty string below would fail.
        if (!c.sendable) {
            EXPECT_EQ(clip.didl, "");
            continue;
        }
        // Reads the renderer's copy with the same parser and compares it with the listing, so a
        // prefix lost while copying shows up as a missing title, picture profile or resource.
        auto copy = parseDidlLite(clip.didl);
        ASSERT_TRUE(copy);
        ASSERT_EQ(copy->size(), 1u);
        EXPECT_EQ(copy->front().title, clip.title);
        EXPECT_EQ(copy->front().albumArts[0].profile, clip.albumArts[0].profile);
        EXPECT_EQ(copy->front().resources.size(), clip.resources.size());
    }
}

TEST(DidlLite, ParsesDurations)
{
    // Hours have no upper bound of 24, so "120:00:00.5/2" gives 120 * 3600 = 432000 with the
    // fraction ignored. 60 minutes or 61 seconds are refused instead of carried over, and an hour
    // count too large for the number type gives -1 instead of wrapping around.
    const struct {
        const char* text;
        int64_t seconds;
    } cases[] = {
        { "0:00:02.000", 2 },
        { "1:02:03", 3723 },
        { "120:00:00.5/2", 432000 },
        { "00:59:59", 3599 },
        { "", -1 },
        { "12", -1 },
        { "1:60:00", -1 },
        { "1:00:61", -1 },
        { "-1:00:00", -1 },
        { "a:00:00", -1 },
        { "99999999999999999999:00:00", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDuration(c.text), c.seconds) << c.text;
}

TEST(UPnPDevice, ReadsDescriptionAndFindsServicesByVersion)
{
    // The root device holds one usable service and one with a file address, and an embedded device
    // holds a third, so the lookup has to filter as well as descend.
    const std::string description = R"(<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
 <device>
  <deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>
  <friendlyName>Home/Server</friendlyName>
  <UDN>uuid:4d696e69-0001</UDN>
  <serviceList>
   <service><serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>
    <serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId>
    <controlURL>/ctl/ContentDir</controlURL><eventSubURL>/evt/ContentDir</eventSubURL></service>
   <service><serviceType>urn:schemas-upnp-org:service:ConnectionManager:2</serviceType>
    <controlURL>file:///etc/passwd</controlURL></service>
  </serviceList>
  <deviceList><device><UDN>uuid:inner</UDN><serviceList>
   <service><serviceType>urn:schemas-upnp-org:service:AVTransport:2</serviceType>
    <controlURL>ctl/AVT</controlURL></service></serviceList></device></deviceList>
 </device>
</root>)";
    // The second argument is the address the description came from, against which the relative
    // control addresses are resolved.
    auto device = UPnPDevice::fromDescription(description, "http://10.98.1.1:8200/rootDesc.xml");
    ASSERT_TRUE(device);
    EXPECT_EQ(device->uuid(), "uuid:4d696e69-0001");
    EXPECT_EQ(device->friendlyName(), "Home_Server");
    // A "*" in place of the version accepts whichever version the device offers.
    const UPnPService* directory = device->findServiceByType("urn:schemas-upnp-org:service:ContentDirectory:*");
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->controlURL, "http://10.98.1.1:8200/ctl/ContentDir");
    EXPECT_NE(device->findServiceByType("urn:schemas-upnp-org:service:ContentDirectory:1"), nullptr);
    // A plain number has to match exactly: version 1 does not answer a request for version 2.
    EXPECT_EQ(device->findServiceByType("urn:schemas-upnp-org:service:ContentDirectory:2"), nullptr);
    // A service whose address is no http address is dropped.
    EXPECT_EQ(device->findServiceByType("urn:schemas-upnp-org:service:ConnectionManager:*"), nullptr);
    // This service belongs to the embedded device, yet it is found through the root one.
    const UPnPService* transport = device->findServiceByType("urn:schemas-upnp-org:service:AVTransport:*");
    ASSERT_NE(transport, nullptr);
    // The control address has no leading slash, so it is resolved against the folder of
    // rootDesc.xml, which here is the top of the server.
    EXPECT_EQ(transport->controlURL, "http://10.98.1.1:8200/ctl/AVT");

    // The UDN identifies a device, so a description without one gives no device even though its
    // name is readable.
    EXPECT_FALSE(
        UPnPDevice::fromDescription("<root><device><friendlyName>x</friendlyName></device></root>", "http://h/"))
        << "a device without a UDN";
    EXPECT_FALSE(UPnPDevice::fromDescription("<html/>", "http://h/"));
}

} // namespace
