// The private cupsd: configuration files written for the purpose, the server started in
// the foreground as a child, its jobs read back through the CUPS client library.
#include "tests/files/print_server.h"

#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"

namespace {

// Runs a cupsd of its own for tests: the constructor writes a PPD, a pass-through filter script, a
// printer list and both server configuration files into the scratch directory, forks cupsd in the
// foreground and polls until a default destination answers. The filter saves each job's PDF under
// out/, named by the job id, so later calls list completed jobs through libcups, sort them by id
// and map a 1-based job number to its saved file. page() renders that file with pdftoppm at four
// times the printer's resolution and samples one pixel per printer dot. ok() holds only while a
// child pid is set; stop() and the destructor end and reap the child.
constexpr const char* PRINTER_NAME = "Page";
// The server gets ten seconds to answer, polled every 50 ms; the same interval paces
// wait_for_jobs.
constexpr int START_TIMEOUT_MS = 10000;
constexpr int POLL_MS = 50;
// The renderer smooths pictures it enlarges less than four times; at four it does not.
constexpr int32_t RENDER_SCALE = 4;

// The mode is set after the temporary stream has closed, which is how the filter script gets its
// execute bits.
void write_file(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

// A PPD of one page size and one resolution whose only filter passes PDF on through a
// script that keeps a copy of each job's document.
std::string ppd_text(const PrinterShape& shape, const std::string& filter) {
    // With the default shape this gives "460.8 691.2", used for page size, page region, paper
    // dimension and an imageable area from 0 0, so the page has no margins.
    char size[64];
    std::snprintf(size, sizeof size, "%.1f %.1f", shape.width_pt, shape.height_pt);
    const std::string dpi = std::to_string(shape.dots_per_inch);
    std::ostringstream out;
    out << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
        << "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"PAGE.PPD\"\n"
        << "*Manufacturer: \"Test\"\n*Product: \"(Page)\"\n*ModelName: \"Page\"\n"
        << "*ShortNickName: \"Page\"\n*NickName: \"Page\"\n*PSVersion: \"(3010.000) 0\"\n"
        << "*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n"
        << "*FileSystem: False\n*Throughput: \"1\"\n*cupsVersion: 2.4\n"
        << "*cupsFilter2: \"application/pdf application/vnd.cups-raw 0 " << filter << "\"\n"
        << "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
        << "*DefaultPageSize: Sheet\n*PageSize Sheet/Sheet: \"<</PageSize[" << size
        << "]>>setpagedevice\"\n*CloseUI: *PageSize\n"
        << "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
        << "*DefaultPageRegion: Sheet\n*PageRegion Sheet/Sheet: \"<</PageSize[" << size
        << "]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
        << "*DefaultImageableArea: Sheet\n*ImageableArea Sheet/Sheet: \"0 0 " << size << "\"\n"
        << "*DefaultPaperDimension: Sheet\n*PaperDimension Sheet/Sheet: \"" << size << "\"\n"
        << "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n"
        << "*DefaultResolution: " << dpi << "dpi\n*Resolution " << dpi << "dpi/" << dpi
        << " dpi: \"<</HWResolution[" << dpi << " " << dpi << "]>>setpagedevice\"\n"
        << "*CloseUI: *Resolution\n";
    return out.str();
}

// Holds the printer's completed jobs of all users for one call; a failed query counts as zero jobs
// so the sort and free see an empty range. Sorting by id puts them in creation order, so job n is
// list[n - 1].
struct Jobs {
    cups_job_t* list = nullptr;
    int count = 0;
    Jobs() {
        count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, PRINTER_NAME, 0, CUPS_WHICHJOBS_COMPLETED);
        if (count < 0) count = 0;
        std::sort(list, list + count,
                  [](const cups_job_t& a, const cups_job_t& b) { return a.id < b.id; });
    }
    ~Jobs() { cupsFreeJobs(count, list); }
};

}  // namespace

PrintServer::PrintServer(const PrinterShape& shape) : shape_(shape) {
    // Without a scratch directory nothing starts and pid_ stays -1, so ok() reports false.
    if (!scratch_.ok()) return;
    const std::string root = scratch_.path();
    for (const char* dir : {"spool", "cache", "state", "tmp", "out", "ppd", "log", "bin"})
        mkdir(scratch_.file(dir).c_str(), 0755);
    chmod(root.c_str(), 0755);
    // out is writable by everyone because the filter may run as the lp user named in
    // cups-files.conf rather than the test's user; tmp gets the sticky bit as a shared temporary
    // directory.
    chmod(scratch_.file("out").c_str(), 0777);
    chmod(scratch_.file("tmp").c_str(), 01777);
    const std::string filter = scratch_.file("bin/passthrough");
    // CUPS passes the job id as $1 and, when the job comes as a file, that file as $6; tee keeps a
    // copy in out/job-<id>.pdf and passes the document on unchanged.
    write_file(filter,
               "#!/bin/sh\nif [ -n \"$6\" ]; then exec < \"$6\"; fi\nexec tee \"" + root +
                   "/out/job-$1.pdf\"\n",
               0755);
    write_file(scratch_.file("ppd/Page.ppd"), ppd_text(shape, filter), 0644);
    // The device discards everything, which FileDevice Yes permits; only the filter's copy is
    // kept.
    write_file(scratch_.file("printers.conf"),
               "<DefaultPrinter Page>\nDeviceURI file:///dev/null\nState Idle\nAccepting Yes\n"
               "</DefaultPrinter>\n",
               0600);
    write_file(scratch_.file("cupsd.conf"),
               "Listen " + socket_path() +
                   "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                   "</Policy>\n",
               0644);
    write_file(scratch_.file("cups-files.conf"),
               "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nCacheDir " + root +
                   "/cache\nStateDir " + root + "/state\nTempDir " + root + "/tmp\nAccessLog " +
                   root + "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " + root +
                   "/log/page_log\nPrintcap " + root +
                   "/printcap\nFileDevice Yes\nUser lp\nGroup lp\n",
               0644);
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string conf = scratch_.file("cupsd.conf");
        const std::string files = scratch_.file("cups-files.conf");
        // -f keeps cupsd in the foreground, so the forked pid is the server itself and stop() can
        // signal and reap it.
        execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
               static_cast<char*>(nullptr));
        // _exit reports a failed exec as 127 without running the parent's exit handlers in the
        // child.
        _exit(127);
    }
    if (pid < 0) return;
    pid_ = pid;
    setenv("CUPS_SERVER", socket_path().c_str(), 1);
    // libcups keeps the server it first read; a second server in one process must say so.
    cupsSetServer(socket_path().c_str());
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(START_TIMEOUT_MS);
    while (std::chrono::steady_clock::now() < deadline) {
        // A null name asks for the default destination, which answers once cupsd has loaded
        // printers.conf.
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (dest != nullptr) {
            cupsFreeDests(1, dest);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    stop();
}

PrintServer::~PrintServer() {
    stop();
}

void PrintServer::stop() {
    // Nothing happens when never started or already stopped, so stop() followed by the destructor
    // signals only once.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

int32_t PrintServer::completed_jobs() {
    return Jobs().count;
}

// The result can exceed count, since it is the total the last poll saw.
int32_t PrintServer::wait_for_jobs(int32_t count, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int32_t done = completed_jobs();
    while (done < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
        done = completed_jobs();
    }
    return done;
}

std::string PrintServer::job_title(int32_t n) {
    Jobs jobs;
    // n counts from 1; anything outside 1 to the job count gives an empty title.
    if (n < 1 || n > jobs.count) return "";
    return jobs.list[n - 1].title != nullptr ? jobs.list[n - 1].title : "";
}

PrintedPage PrintServer::page(int32_t n) {
    PrintedPage page;
    Jobs jobs;
    // Every failure returns a page of width and height 0 with no pixels.
    if (n < 1 || n > jobs.count) return page;
    const std::string document =
        scratch_.file("out/job-" + std::to_string(jobs.list[n - 1].id) + ".pdf");
    const std::string image = scratch_.file("out/page");
    // Rendered at a whole multiple of the printer's resolution and read at the centre of
    // each printer dot: at one pixel per dot the renderer blends some dots with their
    // neighbours.
    const int32_t scale = RENDER_SCALE;
    // At the default 100 dpi this renders at 400 dpi, so a 460.8-point width gives 2560 pixels,
    // and 640 dots after dividing by 4.
    ChildProcess render("/usr/bin/pdftoppm", {"-r", std::to_string(shape_.dots_per_inch * scale),
                                              "-singlefile", document, image});
    if (!render.wait(30000).exited) return page;
    std::ifstream in(image + ".ppm", std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Skips the single whitespace byte that ends the PPM header before the binary pixels.
    in.get();
    // Anything not 8-bit binary RGB, or smaller than one dot on a side, is refused.
    if (magic != "P6" || width < scale || height < scale || maximum != 255) return page;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    page.width = width / scale;
    page.height = height / scale;
    page.pixels.resize(static_cast<size_t>(page.width) * page.height);
    for (int32_t y = 0; y < page.height; ++y) {
        for (int32_t x = 0; x < page.width; ++x) {
            // The sample sits at offset scale / 2 inside each 4 by 4 block: dot (1, 0) reads pixel
            // (6, 2).
            const size_t at = (static_cast<size_t>(y * scale + scale / 2) * width +
                               static_cast<size_t>(x * scale + scale / 2)) *
                              3;
            // Alpha is always 0xFF; red, green and blue go to bits 16, 8 and 0.
            page.pixels[static_cast<size_t>(y) * page.width + x] =
                0xFF000000u | rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2];
        }
    }
    return page;
}
