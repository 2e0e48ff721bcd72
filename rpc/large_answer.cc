#include "rpc/heap_call.hh"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rpc::large_answer {

namespace {

// Bytes of one write of an answer: the frame's transport buffer.
constexpr std::size_t kPiece = 1u << 16;

// Allocations from this size on are mappings of their own, and a heap keeps at most this much free
// memory at its top. The allocator would otherwise raise both after the first large block it gives
// back, and keep the records of megabytes that each connection thread allocated in that thread's
// heap, up to one such heap for every thread the allocator keeps apart.
constexpr int kMappedAllocation = 256 * 1024;

std::mutex buildMutex;
std::condition_variable buildFreed;
int building = 0;

std::mutex heldMutex;
std::vector<std::weak_ptr<const std::string>> heldAnswers;  // under heldMutex

// Gives the heap's free memory back to the system: after megabytes of answers, the allocator would
// otherwise keep it for the process.
void trimHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

BuildTurn::BuildTurn() {
  std::unique_lock<std::mutex> lock(buildMutex);
  buildFreed.wait(lock, [] { return building < kLargeAnswerBuilds; });
  ++building;
}

BuildTurn::~BuildTurn() {
  {
    std::lock_guard<std::mutex> lock(buildMutex);
    --building;
  }
  buildFreed.notify_one();
}

std::shared_ptr<const std::string> share(std::string&& bytes) {
  std::shared_ptr<const std::string> same;
  {
    std::lock_guard<std::mutex> lock(heldMutex);
    heldAnswers.erase(std::remove_if(heldAnswers.begin(), heldAnswers.end(),
                                     [](const std::weak_ptr<const std::string>& w) { return w.expired(); }),
                      heldAnswers.end());
    for (const auto& w : heldAnswers) {
      if ((same = w.lock()) && *same == bytes) break;
      same.reset();
    }
    if (!same) {
      std::shared_ptr<const std::string> mine(new std::string(std::move(bytes)), [](const std::string* s) {
        delete s;
        trimHeap();
      });
      heldAnswers.push_back(mine);
      return mine;
    }
  }
  std::string().swap(bytes);  // this copy goes: the shared one answers
  trimHeap();
  return same;
}

void keepHeapReturnable() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, kMappedAllocation);
    mallopt(M_TRIM_THRESHOLD, kMappedAllocation);
  });
#endif
}

Held held() {
  std::lock_guard<std::mutex> lock(heldMutex);
  Held h;
  for (const auto& w : heldAnswers) {
    if (auto s = w.lock()) {
      ++h.answers;
      h.bytes += s->size();
    }
  }
  return h;
}

void writeInPieces(apache::thrift::transport::TTransport& transport, const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  for (std::size_t at = 0; at < bytes.size(); at += kPiece)
    transport.write(data + at, static_cast<uint32_t>(std::min(kPiece, bytes.size() - at)));
}

}  // namespace rpc::large_answer
