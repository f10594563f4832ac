#pragma once

#include <memory>
#include <span>

// A fixed pool of one token class. Members are built once, keep their index
// for the whole run and are never freed: a member is free while its `alive`
// is false.
template <class T>
class TokenManager {
public:
    explicit TokenManager(int n) : count(n), members(std::make_unique<T[]>(n)) {}
    TokenManager(const TokenManager&) = delete;
    TokenManager& operator=(const TokenManager&) = delete;

    // The free member with the lowest index, or null when all are in play.
    virtual T* getInstance() {
        for (T& member : getArray()) {
            if (!member.alive) return &member;
        }
        return nullptr;
    }

    virtual std::span<T> getArray() { return {members.get(), static_cast<size_t>(count)}; }

    // `alive` is tested as each member is reached: a member spawned further
    // on during the walk is updated in the same pass, one killed before it
    // is reached is skipped.
    virtual void updateAll() {
        // Neither the array nor its size ever changes: both are read once,
        // not again after every call, and the walk over the free members
        // (most of the 256 particles, every frame) is unrolled. The verifier
        // plays a million frames a second on this loop.
        T* const member = members.get();
        const int size = count;
#pragma GCC unroll 8
        for (int i = 0; i < size; i++) {
            if (member[i].alive) member[i].update();
        }
    }

    virtual void drawAll() {
        for (int i = 0; i < count; i++) {
            if (members[i].alive) members[i].draw();
        }
    }

    // No kill: leaving play this way makes no sound and no effect.
    virtual void clearAll() {
        for (int i = 0; i < count; i++) members[i].alive = false;
    }
    // Last, so that the operations above keep the first slots.
    virtual ~TokenManager() = default;

private:
    int count;
    std::unique_ptr<T[]> members;
};

// The number of members in play.
template <class T>
int countAlive(TokenManager<T>& pool) {
    int alive = 0;
    for (const T& member : pool.getArray()) alive += member.alive ? 1 : 0;
    return alive;
}
