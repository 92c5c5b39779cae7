#pragma once
// One descriptor held back for the moment the process has none left. A server that runs out
// cannot even accept a waiting connection to refuse it, and the client would hang in the
// accept queue; closing the reserve makes room for exactly that accept.
namespace quorvel::net {

class DescriptorReserve {
public:
    DescriptorReserve() { take(); }
    ~DescriptorReserve() { release(); }
    DescriptorReserve(const DescriptorReserve&) = delete;
    DescriptorReserve& operator=(const DescriptorReserve&) = delete;

    bool held() const { return fd_ >= 0; }
    // Holds a descriptor again, when one is to be had.
    void take();
    // Gives the descriptor back to the process.
    void release();

private:
    int fd_ = -1;
};

}  // namespace quorvel::net
