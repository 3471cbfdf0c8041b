/*
 * Cuts payloads into fixed-size packets and joins arriving packets back into payloads over one
 * shared link. A write runs writeData, sendStep, sendOne, writeOne and round again until
 * finishSend; a read runs receiveStep, receiveOne, receivedPacket, acknowledgeIfDue and round
 * again until the announced length is in. Each direction has its own queue, and only its front job
 * moves. Callbacks carry the generation and a weak alive flag, so after a reset or destruction
 * they return without touching the queues.
 */
#include "src/tracker/bluetooth/ybt_stream_io.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/tracker/bluetooth/ybt_error.h"

using platform::BluetoothBytes;

YBTStreamIO::YBTStreamIO(std::shared_ptr<YBTPacketIO> packetIO) : packetIO_(std::move(packetIO)) {}

YBTStreamIO::~YBTStreamIO() {
  *alive_ = false;
}

std::vector<BluetoothBytes> YBTStreamIO::packetsForPayload(const BluetoothBytes& payload) {
  if (payload.size() > kMaximumPayload)
    return {};  // the length field cannot say how long it is
  BluetoothBytes framed;
  framed.reserve(payload.size() + 2);
  // Low byte first: 300 (0x012C) goes out as 0x2C, 0x01. An empty payload still makes one packet,
  // with both length bytes zero.
  framed.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
  framed.push_back(static_cast<std::uint8_t>((payload.size() >> 8) & 0xFF));
  framed.insert(framed.end(), payload.begin(), payload.end());
  std::vector<BluetoothBytes> packets;
  // Rounds up: a 41-byte payload makes 43 framed bytes, and (43 + 19) / 20 gives 3 packets.
  packets.reserve((framed.size() + kPacketSize - 1) / kPacketSize);
  for (size_t at = 0; at < framed.size(); at += kPacketSize) {
    size_t end = std::min(framed.size(), at + kPacketSize);
    BluetoothBytes packet(framed.begin() + static_cast<std::ptrdiff_t>(at),
                          framed.begin() + static_cast<std::ptrdiff_t>(end));
    packet.resize(kPacketSize, 0);
    packets.push_back(std::move(packet));
  }
  return packets;
}

BluetoothBytes YBTStreamIO::acknowledgementPacket() {
  return BluetoothBytes(kPacketSize, 0);
}

void YBTStreamIO::later(double delay, std::function<void()> work) {
  auto generation = generation_;
  std::weak_ptr<bool> alive = alive_;
  auto guarded = [this, alive, generation, work = std::move(work)] {
    auto a = alive.lock();
    // The alive test has to come first, since reading generation_ goes through this.
    if (!a || !*a || generation != generation_)
      return;  // the queues were reset: this step belongs to a dropped job
    work();
  };
  if (delay <= 0) {
    guarded();
    return;
  }
  // Pacing as the tracker expects it: whole nanoseconds of a single-precision product.
  auto nanoseconds = static_cast<std::int64_t>(static_cast<float>(delay) * 1e9f);
  platform::RunLoop::main().postAfter(static_cast<double>(nanoseconds) / 1e9, std::move(guarded));
}

void YBTStreamIO::writeData(const BluetoothBytes& data, double delay, WriteCompletion completion) {
  if (data.size() > kMaximumPayload) {
    // Its length would be sent cut to 16 bits and the peer would take the rest of its
    // bytes for further messages: nothing is sent, as for a packet that cannot be written.
    VXLoggingService::sharedService()->logErrorWithFormat(
        "Tracker stream: a payload of %zu bytes is longer than a message can be; not sent",
        data.size());
    return;
  }
  auto packets = packetsForPayload(data);
  SendJob job;
  job.packets.assign(std::make_move_iterator(packets.begin()),
                     std::make_move_iterator(packets.end()));
  job.completion = std::move(completion);
  job.delay = delay;
  sendQueue_.push_back(std::move(job));
  // With more than one job queued, an earlier one is still under way and finishSend gets to this
  // one in turn.
  if (sendQueue_.size() == 1)
    sendStep();
}

// If the link answers within the call, writeOne's callback comes back here while sendOne is still
// running. The nested call only sets sendAgain_, and the outer loop takes the next packet once
// sendOne has returned. Clearing the flag after sendOne would lose that request.
void YBTStreamIO::sendStep() {
  if (sending_) {
    sendAgain_ = true;
    return;
  }
  sending_ = true;
  do {
    sendAgain_ = false;
    sendOne();
  } while (sendAgain_);
  sending_ = false;
}

void YBTStreamIO::sendOne() {
  // A job stays in front after its last packet is taken, until finishSend pops it, so its packet
  // list can be empty here.
  if (sendQueue_.empty() || sendQueue_.front().packets.empty())
    return;
  auto& job = sendQueue_.front();
  size_t n = job.packetsSent++;
  BluetoothBytes packet = std::move(job.packets.front());
  job.packets.pop_front();
  bool last = job.packets.empty();
  double delay = n == 0 ? 0 : job.delay;
  // job must not be used from here on: without a delay the write runs at once, and an immediate
  // answer can lead to finishSend, which pops the job.
  later(delay, [this, packet = std::move(packet), last, n]() mutable {
    writeOne(std::move(packet), last, n + 1);
  });
}

void YBTStreamIO::writeOne(BluetoothBytes packet, bool last, size_t number) {
  auto generation = generation_;
  packetIO_->writePacket(
      packet, [this, generation, last, number,
               alive = std::weak_ptr<bool>(alive_)](const std::optional<platform::Error>& error) {
        auto a = alive.lock();
        if (!a || !*a || generation != generation_)
          return;
        if (error) {
          // The message stops here; the request's time-out ends the exchange.
          VXLoggingService::sharedService()->logWarningWithFormat(
              "Tracker stream: packet %zu could not be written: %s", number,
              error->localizedDescription().c_str());
          return;
        }
        // number counts from 1, so packets 50, 100 and so on wait. A 998-byte payload frames to
        // 1000 bytes, exactly 50 packets, so its last packet waits too before finishSend.
        if (number % kPacketsPerAcknowledgement != 0) {
          if (last)
            finishSend();
          else
            sendStep();
          return;
        }
        // Flow control: one packet from the peer before we go on (or, after the last
        // packet, its acknowledgement of it, which is no answer).
        awaitingAcknowledgement_ = true;
        updateKeeping();
        // Neither the content nor an error of this packet is looked at: either outcome of the read
        // lets the send go on.
        packetIO_->readPacket([this, generation, last, alive](
                                  const BluetoothBytes&, const std::optional<platform::Error>&) {
          auto a = alive.lock();
          if (!a || !*a || generation != generation_)
            return;
          awaitingAcknowledgement_ = false;
          updateKeeping();
          if (last)
            finishSend();
          else
            sendStep();
        });
      });
}

void YBTStreamIO::finishSend() {
  if (sendQueue_.empty())
    return;
  // The job is taken out before its completion runs, so isIdle() no longer counts it by then.
  auto completion = std::move(sendQueue_.front().completion);
  sendQueue_.pop_front();
  if (completion)
    completion();
  if (!sendQueue_.empty())
    sendStep();
}

void YBTStreamIO::readDataWithDelay(double delay, ReadCompletion completion) {
  ReceiveJob job;
  job.completion = std::move(completion);
  job.delay = delay;
  receiveQueue_.push_back(std::move(job));
  updateKeeping();
  if (receiveQueue_.size() == 1)
    receiveStep();
}

void YBTStreamIO::receiveStep() {
  if (receiving_) {
    receiveAgain_ = true;
    return;
  }
  receiving_ = true;
  do {
    receiveAgain_ = false;
    receiveOne();
  } while (receiveAgain_);
  receiving_ = false;
}

void YBTStreamIO::receiveOne() {
  if (receiveQueue_.empty())
    return;
  auto& job = receiveQueue_.front();
  // The end is tested at the start of a step, not on arrival, so an acknowledgement due for the
  // last packet is written before the completion runs. With a length of 30, the first packet
  // brings 18 bytes and the second 20; the 38 are cut to 30, which drops the fill.
  if (job.payloadLength && job.data.size() >= *job.payloadLength) {
    job.data.resize(*job.payloadLength);
    auto finished = std::move(job);
    receiveQueue_.pop_front();
    updateKeeping();
    if (finished.completion)
      finished.completion(std::move(finished.data), std::nullopt);
    if (!receiveQueue_.empty())
      receiveStep();
    return;
  }
  auto generation = generation_;
  auto read = [this, generation] {
    packetIO_->readPacket(
        [this, generation, alive = std::weak_ptr<bool>(alive_)](
            const BluetoothBytes& data, const std::optional<platform::Error>& error) {
          auto a = alive.lock();
          if (!a || !*a || generation != generation_)
            return;
          receivedPacket(data, error);
        });
  };
  // The delay applies between packets of a message; the first one, known by the missing length, is
  // read at once.
  later(job.payloadLength ? job.delay : 0, read);
}

void YBTStreamIO::receivedPacket(const BluetoothBytes& data,
                                 const std::optional<platform::Error>& error) {
  if (receiveQueue_.empty())
    return;
  auto& job = receiveQueue_.front();
  if (!job.payloadLength) {
    std::optional<platform::Error> failure = error;
    if (!failure && data.size() < 2)
      failure = YBTError::errorWithType(
          kYBTErrorShortFirstPacket,
          "Received packet must at least have two bytes for the payload length.");
    if (failure) {
      auto completion = std::move(job.completion);
      receiveQueue_.pop_front();
      updateKeeping();
      if (completion)
        completion(std::nullopt, failure);
      if (!receiveQueue_.empty())
        receiveStep();
      return;
    }
    job.payloadLength = static_cast<size_t>(data[0] | (data[1] << 8));
    // The extra packet is room for the fill, which is appended with the rest and cut off in
    // receiveOne.
    job.data.reserve(*job.payloadLength + kPacketSize);
    job.data.insert(job.data.end(), data.begin() + 2, data.end());
  } else {
    // A later packet's error is not looked at; its bytes still count.
    job.data.insert(job.data.end(), data.begin(), data.end());
  }
  ++job.packetsReceived;
  acknowledgeIfDue();
}

void YBTStreamIO::acknowledgeIfDue() {
  auto& job = receiveQueue_.front();
  if (job.packetsReceived % kPacketsPerAcknowledgement != 0) {
    receiveStep();
    return;
  }
  auto generation = generation_;
  // Goes straight to the link and not through sendQueue_, where it would wait behind a message
  // being sent. Its outcome is not looked at.
  packetIO_->writePacket(acknowledgementPacket(),
                         [this, generation, alive = std::weak_ptr<bool>(alive_)](
                             const std::optional<platform::Error>&) {
                           auto a = alive.lock();
                           if (!a || !*a || generation != generation_)
                             return;
                           receiveStep();
                         });
}

void YBTStreamIO::resetTransferQueues() {
  // Raised first, so callbacks that the link may run during reset() already count as outdated.
  // Completions of dropped jobs are not called. sending_ and receiving_ stay as they are, because
  // a reset made from within a step returns into the loop that clears them.
  ++generation_;
  sendQueue_.clear();
  receiveQueue_.clear();
  awaitingAcknowledgement_ = false;
  packetIO_->reset();
  updateKeeping();
}

// Has to follow each change of receiveQueue_ or awaitingAcknowledgement_, as the setting is
// derived from both.
void YBTStreamIO::updateKeeping() {
  packetIO_->setKeepsPackets(!receiveQueue_.empty() || awaitingAcknowledgement_);
}
