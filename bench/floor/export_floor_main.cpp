// The export's floor: what libqpdf alone costs for the outputs of one source, in one process. The source is
// parsed once (once per thread), the stamp taken from a PDF of ours is added as one shared form drawn on
// every page, and each output gets its own planes, is written with object streams (optionally AES-128) and
// made durable with fsync. Prints the time from the first parse to the last fsync as "key value" lines.
//
//   export_floor SOURCE.pdf STAMPED.pdf OUT_DIR [--count N] [--threads T] [--aes]

#include "common/file_descriptor.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The first three fields are filled by position in parseOptions, so their order matters and a new
// field belongs after them.
struct Options {
    std::string source;
    std::string stamped;
    std::string outDir;
    int count = 100;
    int threads = 1;
    bool aes = false;
};

// The name under which each page's resources hold the stamp; the drawing commands use the same
// constant, so the two cannot drift apart.
const char kFormName[] = "/FloorStamp";

Options parseOptions(int argc, char** argv)
{
    if (argc < 4)
        throw std::runtime_error("usage: export_floor SOURCE.pdf STAMPED.pdf OUT_DIR [--count N] [--threads T] [--aes]");
    Options options{argv[1], argv[2], argv[3]};
    for (int i = 4; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option that needs a value matches only if another argument follows, so a trailing
        // --count ends in the unknown option error instead of reading past argv. A value that is
        // not a number makes std::stoi throw, which main reports.
        if (argument == "--aes")
            options.aes = true;
        else if (argument == "--count" && i + 1 < argc)
            options.count = std::stoi(argv[++i]);
        else if (argument == "--threads" && i + 1 < argc)
            options.threads = std::stoi(argv[++i]);
        else
            throw std::runtime_error("unknown option " + argument);
    }
    // The thread count is also the step of the output loop, and the count divides the total time,
    // so neither may be 0.
    if (options.count < 1 || options.threads < 1)
        throw std::runtime_error("--count and --threads take a number of at least 1");
    return options;
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeDurably(const std::string& path, const unsigned char* bytes, size_t size)
{
    const dorvalink::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0)
        throw std::runtime_error("cannot create " + path);
    // write may take fewer bytes than offered, so the rest is sent again: if 4096 of 10000 are
    // taken, 5904 remain.
    while (size > 0) {
        const ssize_t written = ::write(file.get(), bytes, size);
        if (written <= 0)
            throw std::runtime_error("cannot write " + path);
        bytes += written;
        size -= size_t(written);
    }
    // Waits until the system has flushed the file to storage, so that cost is part of the measured
    // time.
    if (::fsync(file.get()) != 0)
        throw std::runtime_error("cannot flush " + path);
}

// The first image with a soft mask below a form: the planes the stamp carries.
std::optional<QPDFObjectHandle> stampImageIn(QPDFObjectHandle form, int depth = 0)
{
    // Forms can refer to each other in a circle; the limit ends the search after five levels,
    // depths 0 to 4.
    if (depth > 4)
        return std::nullopt;
    QPDFObjectHandle xobjects = form.getDict().getKey("/Resources").getKey("/XObject");
    if (!xobjects.isDictionary())
        return std::nullopt;
    for (auto [name, object] : xobjects.ditems()) {
        if (!object.isStream())
            continue;
        QPDFObjectHandle dictionary = object.getDict();
        if (dictionary.getKey("/Subtype").isNameAndEquals("/Image") && dictionary.getKey("/SMask").isStream())
            return object;
        if (dictionary.getKey("/Subtype").isNameAndEquals("/Form"))
            if (auto image = stampImageIn(object, depth + 1))
                return image;
    }
    return std::nullopt;
}

// The stamp form of a PDF of ours: the first form on its first page that carries an image with a mask.
QPDFObjectHandle stampFormOf(QPDF& stamped)
{
    auto pages = QPDFPageDocumentHelper(stamped).getAllPages();
    if (pages.empty())
        throw std::runtime_error("the stamped PDF has no pages");
    QPDFObjectHandle xobjects = pages.front().getAttribute("/Resources", false).getKey("/XObject");
    if (xobjects.isDictionary())
        for (auto [name, object] : xobjects.ditems())
            if (object.isFormXObject() && stampImageIn(object))
                return object;
    throw std::runtime_error("no stamp form on the stamped PDF's first page");
}

// Raw means still encoded as stored, so the bytes can be put back later without decoding or
// compressing them.
std::string rawBytesOf(QPDFObjectHandle stream)
{
    const std::shared_ptr<Buffer> raw = stream.getRawStreamData();
    return {reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()};
}

// One parsed source with the stamp form drawn on every page; each output swaps in its own planes.
class StampedSource {
public:
    // qpdf reads sourceBytes in place, so the string must outlive this object; main holds it until
    // the workers are joined.
    StampedSource(const std::string& sourceBytes, const std::string& stampedPath)
    {
        m_stamped.processFile(stampedPath.c_str());
        m_source.processMemoryFile("source", sourceBytes.data(), sourceBytes.size());
        // The copy brings the image and its mask along, so the search on the next line finds
        // objects that belong to m_source. It cannot come back empty, because stampFormOf only
        // returns a form in which the same search succeeded.
        const QPDFObjectHandle form = m_source.copyForeignObject(stampFormOf(m_stamped));
        m_image = *stampImageIn(form);
        m_mask = m_image.getDict().getKey("/SMask");
        m_imageBytes = rawBytesOf(m_image);
        m_maskBytes = rawBytesOf(m_mask);
        drawOnEveryPage(form);
    }

    // The stamp's planes given anew, as each output of a run brings its own.
    void takePlanes()
    {
        // The data is replaced inside the existing object, so each page that draws the form picks
        // it up without being touched. The filter and its parameters go back with the bytes
        // because these are still encoded.
        m_image.replaceStreamData(m_imageBytes, m_image.getDict().getKey("/Filter"),
                                  m_image.getDict().getKey("/DecodeParms"));
        m_mask.replaceStreamData(m_maskBytes, m_mask.getDict().getKey("/Filter"),
                                 m_mask.getDict().getKey("/DecodeParms"));
    }

    // Uses a new writer for each output while the parsed source is kept, which is how parsing is
    // paid for only once per thread.
    std::shared_ptr<Buffer> write(bool aes)
    {
        QPDFWriter writer(m_source);
        writer.setOutputMemory();
        // Streams that already have a filter are passed through as they are; the next setting
        // still compresses unfiltered ones, such as the drawing commands added here.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(true);
        writer.setObjectStreamMode(qpdf_o_generate);
        // Encryption of the source is not carried over, so an output is encrypted only when aes is
        // set.
        writer.setPreserveEncryption(false);
        if (aes)
            writer.setR4EncryptionParametersInsecure("", "floor-owner", false, false, false, false, false, false,
                                                     qpdf_r3p_none, true, true);
        writer.write();
        return writer.getBufferSharedPointer();
    }

private:
    void drawOnEveryPage(const QPDFObjectHandle& form)
    {
        QPDFPageDocumentHelper pages(m_source);
        // Pages may inherit resources and boxes from the page tree; pushing them down lets each
        // page be read and changed by itself.
        pages.pushInheritedAttributesToPage();
        // One stream shared by all pages, since its content never differs.
        const QPDFObjectHandle save = QPDFObjectHandle::newStream(&m_source, "q\n");
        const QPDFObjectHandle::Rectangle box = QPDFObjectHandle(form).getDict().getKey("/BBox").getArrayAsRectangle();
        for (QPDFPageObjectHelper& page : pages.getAllPages()) {
            // The true asks for a copy if the dictionary is shared, so an entry added for this
            // page does not alter the original.
            QPDFObjectHandle resources = page.getAttribute("/Resources", true);
            if (!resources.isDictionary()) {
                resources = QPDFObjectHandle::newDictionary();
                page.getObjectHandle().replaceKey("/Resources", resources);
            }
            if (!resources.getKey("/XObject").isDictionary())
                resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
            resources.getKey("/XObject").replaceKey(kFormName, form);
            const QPDFObjectHandle::Rectangle media = page.getMediaBox().getArrayAsRectangle();
            std::ostringstream draw;
            // Centres the form on the page: a media box from 0 to 595 and a form from 0 to 200
            // give a shift of (0 + 595 - 0 - 200) / 2 = 197.5. The leading Q closes the q placed
            // before the page's content, so the page's own transformations do not move the stamp.
            draw << "\nQ q 1 0 0 1 " << (media.llx + media.urx - box.llx - box.urx) / 2 << ' '
                 << (media.lly + media.ury - box.lly - box.ury) / 2 << " cm " << kFormName << " Do Q\n";
            page.addPageContents(save, true);
            page.addPageContents(QPDFObjectHandle::newStream(&m_source, draw.str()), false);
        }
    }

    // Kept as a member because the copied streams may still read their data from this document
    // when an output is written.
    QPDF m_stamped;
    QPDF m_source;
    QPDFObjectHandle m_image;
    QPDFObjectHandle m_mask;
    std::string m_imageBytes;
    std::string m_maskBytes;
};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Writes outputs first, first + step, … below `count` on one parsed copy of the source.
void writeOutputs(const Options& options, const std::string& sourceBytes, int first, int step)
{
    // Each thread parses its own copy, as a QPDF object must not be used by several threads at
    // once.
    StampedSource source(sourceBytes, options.stamped);
    // Threads take turns by index: with 3 threads and a count of 10, the one starting at 1 handles
    // 1, 4 and 7 and writes floor-2, floor-5 and floor-8. No file is written twice.
    for (int index = first; index < options.count; index += step) {
        source.takePlanes();
        const std::shared_ptr<Buffer> bytes = source.write(options.aes);
        writeDurably(options.outDir + "/floor-" + std::to_string(index + 1) + ".pdf", bytes->getBuffer(),
                     bytes->getSize());
    }
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parseOptions(argc, argv);
        const std::string sourceBytes = readWholeFile(options.source);
        std::filesystem::create_directories(options.outDir);

        // Started after the source is read and the folder made, so neither counts.
        const Clock::time_point start = Clock::now();
        // One slot per thread, sized before any starts, so each writes only its own element and no
        // lock is needed.
        std::vector<std::exception_ptr> failures(size_t(options.threads));
        std::vector<std::thread> workers;
        for (int t = 0; t < options.threads; ++t)
            workers.emplace_back([&, t] {
                // An exception that leaves a thread's function ends the whole process, so it is
                // stored and thrown again after the join.
                try {
                    writeOutputs(options, sourceBytes, t, options.threads);
                } catch (...) {
                    failures[size_t(t)] = std::current_exception();
                }
            });
        // All workers are joined before a failure is thrown again, because destroying a thread
        // that is still joinable would terminate the program.
        for (std::thread& worker : workers)
            worker.join();
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
        const double totalMs = millisecondsSince(start);
        // Elapsed time is divided by the number of outputs, not by the work per thread: 4000 ms
        // for 100 outputs prints 40.00 with any number of threads.
        std::printf("total_ms %.1f\nper_output_ms %.2f\n", totalMs, totalMs / options.count);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "export_floor: %s\n", error.what());
        return 1;
    }
}
