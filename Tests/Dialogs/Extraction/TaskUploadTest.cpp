// The task upload against a TLS service stand-in on 127.0.0.1: good exchanges of 0, 4096, 4097 and more bytes put
// the photo together at the service exactly, also through the link the program loads from its module; a service that misbehaves by script (refusal, short, oversized and
// malformed replies, an unknown command, replies split to single bytes or sent two at once, silence, endless
// requests for one offset, an offset past the end, a close inside a header, no listener, an untrusted certificate)
// never hangs the upload nor makes it read past its cap; the end line holds none of the submitted texts; and
// stopping the list during a stalled upload ends it at once.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Src/Dialogs/Extraction/SubmitTaskDlg.h"
#include "Src/Net/SubmitTaskThread.h"
#include "Tests/Dialogs/Extraction/TaskUploadRig.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Runs whole uploads and judges them from two sides: the end record the upload list keeps (exit
// code, outcome, byte counts) and the packets the service took in. A test gives a
// CTaskServiceStandIn a script, fills a dialog, and starts a CSubmitTaskThread on the rig's list,
// mostly through RunUpload, which waits for the end. The script runs on the service's side, so its
// results are read after WaitDone, not right after the upload ends. The stop test starts its
// thread directly, because it has to act while the upload is still waiting.
const wchar_t* const NAME = L"Ada Quillfeather";
const wchar_t* const EMAIL = L"ada.quill@example.org";
const wchar_t* const TEXT = L"Please keep the loose strands of hair";

// Bytes that tell every offset apart.
std::vector<uint8_t> Photo(uint32_t nSize)
{
    std::vector<uint8_t> rg(nSize);
    // The multiple of 7 alone would repeat after 256 bytes; the second term shifts each 256-byte
    // block by 13 more. Byte 0 is 1, while byte 4096 is 16 * 13 + 1 = 209, so a chunk taken from
    // the wrong offset shows in the comparison.
    for (uint32_t i = 0; i < nSize; ++i)
        rg[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 13 + 1);
    return rg;
}

// A dialog as a submit leaves it (never shown: the thread only copies its fields).
class CFilledDialog
{
public:
    explicit CFilledDialog(uint32_t nSize) : m_rgPhoto(Photo(nSize))
    {
        // A photo of 0 bytes still gets a one-byte buffer, so the dialog holds a real pointer and
        // m_nJpegSize alone says that it is empty.
        m_dlg.m_pJpegData = new uint8_t[std::max<uint32_t>(nSize, 1)];
        // An empty vector may give a null data pointer, which memcpy must not get even for a
        // length of 0.
        if (nSize)
            std::memcpy(m_dlg.m_pJpegData, m_rgPhoto.data(), nSize);
        m_dlg.m_nJpegSize = nSize;
        std::wcscpy(m_dlg.m_szName, NAME);
        std::wcscpy(m_dlg.m_szEmail, EMAIL);
        std::wcscpy(m_dlg.m_szText, TEXT);
    }
    CSubmitTaskDlg m_dlg;
    // The picture as generated, kept apart from the dialog's buffer: the bytes put together at the
    // service are compared with this copy.
    std::vector<uint8_t> m_rgPhoto;
};

// The command numbers in the order the service recorded them, so that a whole exchange compares as
// one list, such as 210, 211, 211, 212.
std::vector<uint16_t> Commands(const CTaskServiceStandIn& service)
{
    std::vector<uint16_t> rg;
    for (const RECEIVED_PACKET& p : service.GetPackets())
        rg.push_back(p.nCommand);
    return rg;
}

// Runs one upload of the dialog to the service to its end.
TASK_UPLOAD_END RunUpload(CTaskUploadRig& rig, CFilledDialog& dlg, const TASK_SERVICE& service)
{
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return one. After a failed start the code runs on to the fallback below.
    EXPECT_TRUE(rig.m_list.Start(new CSubmitTaskThread(&dlg.m_dlg, service, &rig.m_list)));
    EXPECT_TRUE(rig.m_list.WaitAll(CTaskUploadRig::END_WAIT_MS)) << "the upload did not end";
    const std::vector<TASK_UPLOAD_END> rgEnds = rig.m_list.GetEnded();
    // With no ended upload the result is -1 and "none", which no test expects, so the caller's
    // checks fail instead of reading the back of an empty vector.
    return rgEnds.empty() ? TASK_UPLOAD_END{-1, "none"} : rgEnds.back();
}

void ExpectLogWithoutTexts(CTaskUploadRig& rig)
{
    // Checked first, because an empty log would pass the searches below without proving anything.
    EXPECT_FALSE(rig.GetLog().empty()) << "the end is logged";
    // The last two entries are fragments of the name and the address, so a log line that holds
    // just a part of them is found as well.
    for (const wchar_t* psz : {NAME, EMAIL, TEXT, L"Quill", L"example.org"})
        EXPECT_FALSE(rig.LogHolds(psz)) << "the log holds a submitted text";
}
} // namespace

TEST(TaskUpload, GoodExchangePutsThePhotoTogetherAtTheService)
{
    // The sizes sit around the chunk size of 4096: no chunk, one full chunk, a full one and a
    // single byte, and for 10000 bytes three chunks of 4096, 4096 and 1808.
    struct
    {
        uint32_t nSize;
        CTaskUploadRig::LINK link;
    } const rgCases[] = {
        {0, CTaskUploadRig::LINK::Direct},
        {4096, CTaskUploadRig::LINK::Direct},
        {4097, CTaskUploadRig::LINK::Direct},
        {10000, CTaskUploadRig::LINK::Direct},
        // The program's link, loaded from the module beside the executable.
        {10000, CTaskUploadRig::LINK::Module},
    };
    for (const auto& c : rgCases)
    {
        const uint32_t nSize = c.nSize;
        SCOPED_TRACE(testing::Message() << nSize << (c.link == CTaskUploadRig::LINK::Module ? " module" : ""));
        // A new rig for each case, so the log and the link count checked at the end belong to this
        // upload alone.
        CTaskUploadRig rig(CTaskUploadRig::TIMEOUT_MS, c.link);
        std::vector<uint8_t> rgUpload;
        uint32_t nAnnounced = 0;
        bool bServed = false;
        // The script writes to the three locals by reference. They are declared before the
        // service, so they are destroyed after it.
        CTaskServiceStandIn service([&](CTaskSession& s) {
            bServed = s.ServeGood();
            rgUpload = s.m_rgUpload;
            nAnnounced = s.m_nAnnouncedSize;
        });
        CFilledDialog dlg(nSize);
        const TASK_UPLOAD_END end = RunUpload(rig, dlg, CTaskUploadRig::ServiceOf(service));
        // The upload can end before the script has returned. The locals the script fills are
        // complete once the service is done, hence the wait before they are read.
        ASSERT_TRUE(service.WaitDone(CTaskUploadRig::END_WAIT_MS));
        EXPECT_TRUE(bServed) << service.GetComplaint();
        EXPECT_EQ("", service.GetComplaint());
        EXPECT_EQ(0, end.nExitCode);
        EXPECT_EQ("sent", end.szOutcome);
        // Photo bytes alone are counted here: the request, the packet headers and the end packet
        // add nothing, so an empty photo gives 0 although two packets went out.
        EXPECT_EQ(nSize, end.nBytesSent);

        const std::vector<RECEIVED_PACKET> rgPackets = service.GetPackets();
        // An empty photo still brings two packets, the request and the end. Fatal, because front
        // and back are read below.
        ASSERT_GE(rgPackets.size(), 2u);
        EXPECT_EQ(210, rgPackets.front().nCommand);
        // The request has this length whatever the photo's size, and the header states it twice;
        // the next test shows that a reply whose two lengths differ is turned down.
        EXPECT_EQ(6661u, rgPackets.front().nLength);
        EXPECT_EQ(6661u, rgPackets.front().nLength2);
        // The whole payload is compared with one built independently from the texts and the photo
        // size, so a field that is shifted or padded differently fails here.
        EXPECT_EQ(GoldenTaskHead(U"Ada Quillfeather", U"ada.quill@example.org",
                                 U"Please keep the loose strands of hair", nSize),
                  rgPackets.front().rgPayload);
        // One chunk per 4096 bytes begun (a 4097-byte photo: 4096 and 1), then the end with length 0.
        const size_t nChunks = (nSize + 4095) / 4096;
        // The 2 stands for the request and the end packet: 10000 bytes give 3 chunks and 5
        // packets.
        ASSERT_EQ(nChunks + 2, rgPackets.size());
        for (size_t i = 0; i < nChunks; ++i)
        {
            EXPECT_EQ(211, rgPackets[1 + i].nCommand);
            // Full chunks come first and the rest last: for 10000 bytes and i = 2 the minimum of
            // 4096 and 10000 - 8192 is 1808.
            EXPECT_EQ(std::min<size_t>(4096, nSize - 4096 * i), rgPackets[1 + i].rgPayload.size());
        }
        EXPECT_EQ(212, rgPackets.back().nCommand);
        EXPECT_EQ(0u, rgPackets.back().nLength);
        EXPECT_EQ(nSize, nAnnounced);
        EXPECT_EQ(dlg.m_rgPhoto, rgUpload);
        EXPECT_TRUE(service.HasClientClosed()) << "the client closes after the end packet";
        EXPECT_EQ(1, rig.m_nLinks);
        ExpectLogWithoutTexts(rig);
    }
}

TEST(TaskUpload, MisbehavingServiceNeverHangsTheUpload)
{
    using Script = CTaskServiceStandIn::Script;
    // Builds a script that takes the request, misbehaves once and then waits for the client to
    // close. The service does not hang up first, so the end has to come from the upload itself.
    auto firstThen = [](std::function<void(CTaskSession&)> fnAfterRequest) -> Script {
        // The action is captured by value, because the script is run long after firstThen has
        // returned.
        return [fnAfterRequest](CTaskSession& s) {
            RECEIVED_PACKET p;
            if (s.Receive(&p))
                fnAfterRequest(s);
            s.WaitForClose();
        };
    };
    auto header = [](uint16_t nCommand, uint32_t nLength, uint32_t nLength2, const char* pszLetters) {
        std::vector<uint8_t> rg = GoldenHeader(nCommand, nLength, nLength2, pszLetters);
        rg.resize(rg.size() + 64, 0xAB); // some payload follows, never read as a reply
        return rg;
    };
    const int nCap = CSubmitTaskThread::GetReplyCap(4097);
    ASSERT_EQ(18, nCap) << "two chunks and sixteen spare replies";
    // The rows run against a photo of 4097 bytes, which a good exchange sends in two chunks. A
    // first reply counts as consent when it carries 1 in eight bytes: a 0 and a 1 in four bytes
    // both end as "refused". In the rows with a bad header or an unknown command the upload sends
    // nothing after its request.
    const struct
    {
        const char* pszWhat;
        Script script;
        const char* pszOutcome;
        std::vector<uint16_t> rgCommands; // what the service received
    } rgCases[] = {
        {"refusal", firstThen([](CTaskSession& s) { s.SendReply(210, 0); }), "refused", {210}},
        {"first reply of four bytes", firstThen([](CTaskSession& s) { s.SendReply(210, 1, 4); }), "refused", {210}},
        {"payload of 5000 bytes announced",
         firstThen([&](CTaskSession& s) { s.SendRaw(header(210, 5000, 5000, "SENT")); }), "bad reply", {210}},
        {"payload of 4 GiB announced",
         firstThen([&](CTaskSession& s) { s.SendRaw(header(210, 0xFFFFFFFFu, 0xFFFFFFFFu, "SENT")); }), "bad reply",
         {210}},
        {"wrong letters", firstThen([&](CTaskSession& s) { s.SendRaw(header(210, 8, 8, "TNES")); }), "bad reply", {210}},
        {"unequal lengths", firstThen([&](CTaskSession& s) { s.SendRaw(header(210, 8, 12, "SENT")); }), "bad reply",
         {210}},
        {"unknown command", firstThen([](CTaskSession& s) { s.SendReply(300, 1); }), "unexpected reply", {210}},
        {"replies in one-byte segments",
         [](CTaskSession& s) {
             RECEIVED_PACKET p;
             if (!s.Receive(&p) || !s.SendReplyBytewise(210, 1))
                 return;
             // A 211 reply names the offset wanted next: 4096 asks for the last byte, and 4097,
             // the photo's size, brings the end packet. The script takes no packet after that, so
             // the 212 in the expected list arrives during WaitForClose.
             for (uint32_t nOffset : {4096u, 4097u})
                 if (!s.Receive(&p) || !s.SendReplyBytewise(211, nOffset))
                     return;
             s.WaitForClose();
         },
         "sent", {210, 211, 211, 212}},
        {"two replies in one segment",
         [](CTaskSession& s) {
             RECEIVED_PACKET p;
             // The consent and the request for offset 4096 leave in one send. A reader that threw
             // away what follows the first reply would send one chunk and then wait for an answer
             // that has already come.
             std::vector<uint8_t> rgTwo = CTaskSession::ReplyBytes(210, 1, 8);
             const std::vector<uint8_t> rgNext = CTaskSession::ReplyBytes(211, 4096, 8);
             rgTwo.insert(rgTwo.end(), rgNext.begin(), rgNext.end());
             // Both are answered before the service says another word: the second was kept, not dropped.
             if (s.Receive(&p) && s.SendRaw(rgTwo) && s.Receive(&p) && s.Receive(&p))
                 s.SendReply(211, 4097);
             s.WaitForClose();
         },
         "sent", {210, 211, 211, 212}},
        {"silence", firstThen([](CTaskSession& s) { s.Silence(CTaskServiceStandIn::SESSION_MS); }), "timed out",
         {210}},
        {"offset 0 asked forever",
         [](CTaskSession& s) {
             RECEIVED_PACKET p;
             if (!s.Receive(&p) || !s.SendReply(210, 1))
                 return;
             // 100 rounds are far more than the cap of 18 replies, so it is the upload that has to
             // break off and not the script that runs out.
             for (int i = 0; i < 100 && s.Receive(&p); ++i)
                 s.SendReply(211, 0);
         },
         "too many replies", std::vector<uint16_t>(1, 210)},
        {"offset past the end",
         firstThen([](CTaskSession& s) {
             // An offset beyond the 4097 bytes is answered with the end packet and not with
             // another chunk, so the expected list holds a single 211.
             RECEIVED_PACKET p;
             if (s.SendReply(210, 1) && s.Receive(&p))
                 s.SendReply(211, 999999);
         }),
         "sent", {210, 211, 212}},
        {"close inside a header",
         [](CTaskSession& s) {
             RECEIVED_PACKET p;
             std::vector<uint8_t> rgHalf = GoldenHeader(210, 8, 8);
             // Nine bytes are too few for a header. This script returns without WaitForClose, so
             // the connection closes from the service's side while the upload still waits for the
             // rest.
             rgHalf.resize(9);
             if (s.Receive(&p))
                 s.SendRaw(rgHalf);
         },
         "closed by the service", {210}},
    };
    for (const auto& c : rgCases)
    {
        SCOPED_TRACE(c.pszWhat);
        CTaskUploadRig rig;
        CTaskServiceStandIn service(c.script);
        CFilledDialog dlg(4097);
        const Clock::time_point start = Clock::now();
        const TASK_UPLOAD_END end = RunUpload(rig, dlg, CTaskUploadRig::ServiceOf(service));
        // Taken before WaitDone, so it measures the upload and not the time the service needs to
        // finish its script.
        const auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        ASSERT_TRUE(service.WaitDone(CTaskUploadRig::END_WAIT_MS));
        // A refusal, a bad reply and a time-out still give 0. Exit code 1 is what the next test
        // expects when no exchange came about, so the outcome text has to tell these rows apart.
        EXPECT_EQ(0, end.nExitCode) << "the exchange ran";
        EXPECT_EQ(c.pszOutcome, end.szOutcome);
        std::vector<uint16_t> rgExpected = c.rgCommands;
        // The row lists the 210 alone, and the chunks are added here from the cap. The consent
        // already brings a chunk, so 18 replies give 18 chunks and, with the request, 19 packets.
        if (std::string(c.pszOutcome) == "too many replies")
            rgExpected.resize(1 + nCap, 211); // one chunk per reply taken, and no more
        EXPECT_EQ(rgExpected, Commands(service));
        EXPECT_LE(end.nBytesReceived, uint64_t(nCap) * CTaskReplyReader::CAPACITY) << "read past its cap";
        // The silent service gives up after SESSION_MS. An upload that lasted as long might have
        // ended through that and not through its own time-out. For the silent row the check below
        // sets the lower bound.
        EXPECT_LT(nMs, CTaskServiceStandIn::SESSION_MS) << "the upload waited for the service to give up";
        if (std::string(c.pszOutcome) == "timed out")
        {
            EXPECT_GE(nMs, CTaskUploadRig::TIMEOUT_MS) << "it gave up before its time-out";
        }
        ExpectLogWithoutTexts(rig);
    }
}

TEST(TaskUpload, NoListenerOrAnUntrustedServiceEndsWithExitCodeOneAndSendsNothing)
{
    {
        SCOPED_TRACE("no listener");
        CTaskUploadRig rig;
        CFilledDialog dlg(100);
        TASK_SERVICE service;
        service.szHost = "127.0.0.1";
        // No service is created in this block, so nothing listens on the port and the connection
        // itself fails.
        service.nPort = CTaskServiceStandIn::GetUnusedPort();
        const TASK_UPLOAD_END end = RunUpload(rig, dlg, service);
        EXPECT_EQ(1, end.nExitCode);
        EXPECT_EQ("no connection", end.szOutcome);
        ExpectLogWithoutTexts(rig);
    }
    {
        SCOPED_TRACE("untrusted certificate");
        CTaskUploadRig rig;
        // The script would accept a client and wait, so the refusal can come from the certificate
        // check alone.
        CTaskServiceStandIn service([](CTaskSession& s) { s.WaitForClose(); }, /*bTrusted=*/false);
        CFilledDialog dlg(100);
        const TASK_UPLOAD_END end = RunUpload(rig, dlg, CTaskUploadRig::ServiceOf(service));
        ASSERT_TRUE(service.WaitDone(CTaskUploadRig::END_WAIT_MS));
        EXPECT_EQ(1, end.nExitCode);
        EXPECT_EQ("untrusted certificate", end.szOutcome);
        EXPECT_FALSE(service.WasServed()) << "the handshake was refused";
        EXPECT_TRUE(service.GetPackets().empty());
        ExpectLogWithoutTexts(rig);
    }
    {
        SCOPED_TRACE("the system's store does not trust the stand-in");
        CTaskUploadRig rig;
        CTaskServiceStandIn service([](CTaskSession& s) { s.WaitForClose(); });
        CFilledDialog dlg(100);
        TASK_SERVICE address = CTaskUploadRig::ServiceOf(service);
        // ServiceOf names the CA file that vouches for the service. Without it a service with the
        // same kind of certificate as in the good exchanges is refused, which shows that the trust
        // comes from that file and not from a check left out.
        address.szCAFile.clear();
        const TASK_UPLOAD_END end = RunUpload(rig, dlg, address);
        EXPECT_EQ("untrusted certificate", end.szOutcome);
        EXPECT_TRUE(service.GetPackets().empty());
    }
}

TEST(TaskUpload, StoppingTheListEndsAStalledUploadAtOnce)
{
    // The real time-out: stopping must not wait for it.
    CTaskUploadRig rig(CTaskUploadList::DEFAULT_TIMEOUT_MS);
    CTaskServiceStandIn service([](CTaskSession& s) {
        RECEIVED_PACKET p;
        if (s.Receive(&p))
            s.Silence(CTaskServiceStandIn::SESSION_MS);
    });
    CFilledDialog dlg(5000);
    // Started directly, because RunUpload would wait for the end and this upload has to be caught
    // while it waits.
    ASSERT_TRUE(rig.m_list.Start(new CSubmitTaskThread(&dlg.m_dlg, CTaskUploadRig::ServiceOf(service), &rig.m_list)));
    // Wait until the upload stalls on its first reply.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(CTaskUploadRig::END_WAIT_MS);
    // The first packet on record shows that the request has arrived, after which the script stays
    // silent. The deadline keeps the loop from running on when nothing arrives.
    while (service.GetPackets().empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Fatal, because stopping an upload that has not sent its request yet would test something
    // else.
    ASSERT_EQ(1u, service.GetPackets().size());

    const Clock::time_point start = Clock::now();
    rig.m_list.StopAll();
    const auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LT(nMs, CTaskUploadList::DEFAULT_TIMEOUT_MS) << "stopping waited for the time-out";
    // Read straight after StopAll with no further wait, so StopAll itself has to see the thread
    // out before it returns.
    EXPECT_EQ(0u, rig.m_list.GetThreadCount()) << "joined";
    ASSERT_EQ(1u, rig.m_list.GetEnded().size());
    EXPECT_EQ("stopped", rig.m_list.GetEnded()[0].szOutcome);
    EXPECT_TRUE(rig.GetLog().empty()) << "no end line once stopping has begun";
    // Stopped lists start nothing more.
    EXPECT_FALSE(rig.m_list.Start(new CSubmitTaskThread(&dlg.m_dlg, CTaskUploadRig::ServiceOf(service), &rig.m_list)));
    // Still the one link of the stalled upload: the start refused above did not open another.
    EXPECT_EQ(1, rig.m_nLinks);
}
