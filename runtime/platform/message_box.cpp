// The message-box seam and the choice between it and the host's boxes.
//
// Boxes can be raised from any thread (a critical error ends the process from wherever it
// happens), so the seam claims record slots with an atomic counter and publishes each
// record with a release store; no lock is taken.
#include <array>
#include <atomic>
#include <cstdio>
#include <memory>

#include "runtime/platform/private/message_box_backend.h"
#include "runtime/platform/thread.h"

namespace {

constexpr int32_t SEAM_CAPACITY = 64;
// How often a held box looks for the test's answer.
constexpr int32_t HELD_POLL_MS = 1;
constexpr int32_t NO_ANSWER = -1;

struct SeamSlot {
    MessageBoxRecord record;
    std::atomic<bool> published{false};
    // A held box's answer, written by the test; NO_ANSWER until then.
    std::atomic<int32_t> held_answer{NO_ANSWER};
};

struct Seam {
    bool held = false;
    std::vector<MessageBoxAnswer> answers;
    std::atomic<int32_t> next_answer{0};
    std::atomic<int32_t> next_slot{0};
    std::array<SeamSlot, SEAM_CAPACITY> slots;
};

std::atomic<Seam*> active_seam{nullptr};

const char* buttons_name(MessageBoxButtons buttons) {
    return buttons == MessageBoxButtons::OK ? "ok" : "yes_no";
}

const char* modality_name(MessageBoxModality modality) {
    return modality == MessageBoxModality::SYSTEM ? "system" : "application";
}

const char* answer_name(MessageBoxAnswer answer) {
    switch (answer) {
        case MessageBoxAnswer::OK:
            return "ok";
        case MessageBoxAnswer::YES:
            return "yes";
        case MessageBoxAnswer::NO:
            return "no";
        case MessageBoxAnswer::FAILED:
            break;
    }
    return "failed";
}

// A held box: published without an answer, then waiting for the test to give one. The
// answer is echoed once given, so the echo still names it.
MessageBoxAnswer held_box(Seam& seam, MessageBoxRecord record) {
    int32_t slot = seam.next_slot.fetch_add(1, std::memory_order_relaxed);
    if (slot >= SEAM_CAPACITY) return MessageBoxAnswer::FAILED;
    seam.slots[slot].record = record;
    seam.slots[slot].published.store(true, std::memory_order_release);
    int32_t answer;
    while ((answer = seam.slots[slot].held_answer.load(std::memory_order_acquire)) == NO_ANSWER)
        platform_sleep_ms(HELD_POLL_MS);
    record.answer = static_cast<MessageBoxAnswer>(answer);
    std::fprintf(stderr, "%s\n", message_box_describe(record).c_str());
    return record.answer;
}

MessageBoxAnswer seam_box(Seam& seam, MessageBoxRecord record) {
    if (seam.held) return held_box(seam, std::move(record));
    int32_t answer_index = seam.next_answer.fetch_add(1, std::memory_order_relaxed);
    record.answer = answer_index < static_cast<int32_t>(seam.answers.size())
                        ? seam.answers[answer_index]
                        : MessageBoxAnswer::FAILED;
    std::fprintf(stderr, "%s\n", message_box_describe(record).c_str());
    int32_t slot = seam.next_slot.fetch_add(1, std::memory_order_relaxed);
    if (slot < SEAM_CAPACITY) {
        seam.slots[slot].record = record;
        seam.slots[slot].published.store(true, std::memory_order_release);
    }
    return record.answer;
}

}  // namespace

MessageBoxAnswer platform_message_box(const std::string& caption, const std::string& text,
                                      MessageBoxButtons buttons, MessageBoxModality modality) {
    if (Seam* seam = active_seam.load(std::memory_order_acquire)) {
        return seam_box(*seam, {caption, text, buttons, modality, MessageBoxAnswer::FAILED});
    }
    return host_message_box(caption, text, buttons, modality);
}

namespace {

// Installed seams are kept for the whole run: a box may still be looking at one while a
// test removes it or installs another.
void install_seam(std::unique_ptr<Seam> seam) {
    static std::vector<std::unique_ptr<Seam>> kept;
    active_seam.store(seam.get(), std::memory_order_release);
    kept.push_back(std::move(seam));
}

}  // namespace

void message_box_seam_install(std::vector<MessageBoxAnswer> answers) {
    auto seam = std::make_unique<Seam>();
    seam->answers = std::move(answers);
    install_seam(std::move(seam));
}

void message_box_seam_install_held() {
    auto seam = std::make_unique<Seam>();
    seam->held = true;
    install_seam(std::move(seam));
}

bool message_box_seam_answer(MessageBoxAnswer answer) {
    Seam* seam = active_seam.load(std::memory_order_acquire);
    if (seam == nullptr || !seam->held) return false;
    for (auto& slot : seam->slots) {
        if (!slot.published.load(std::memory_order_acquire)) break;
        int32_t none = NO_ANSWER;
        if (slot.held_answer.compare_exchange_strong(none, static_cast<int32_t>(answer),
                                                     std::memory_order_acq_rel)) {
            return true;
        }
    }
    return false;
}

std::vector<MessageBoxRecord> message_box_seam_records() {
    std::vector<MessageBoxRecord> records;
    Seam* seam = active_seam.load(std::memory_order_acquire);
    if (seam == nullptr) return records;
    for (auto& slot : seam->slots) {
        if (!slot.published.load(std::memory_order_acquire)) break;
        records.push_back(slot.record);
        const int32_t held_answer = slot.held_answer.load(std::memory_order_acquire);
        if (seam->held && held_answer != NO_ANSWER) {
            records.back().answer = static_cast<MessageBoxAnswer>(held_answer);
        }
    }
    return records;
}

void message_box_seam_remove() {
    active_seam.store(nullptr, std::memory_order_release);
}

std::string message_box_describe(const MessageBoxRecord& record) {
    std::string text;
    for (char c : record.text) {
        if (c == '\n') {
            text += "\\n";
        } else {
            text += c;
        }
    }
    return "message box [" + record.caption + "] [" + text +
           "] buttons=" + buttons_name(record.buttons) +
           " modality=" + modality_name(record.modality) + " answer=" + answer_name(record.answer);
}
