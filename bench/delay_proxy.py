#!/usr/bin/env python3
"""A TCP proxy on loopback that delays every byte by a fixed time in each direction, as a link
to a distant server would: bytes are forwarded in order, DELAY_MS after they arrived, without
limiting the rate. For the latency benchmark only.

usage: delay_proxy.py LISTEN_PORT TARGET_PORT DELAY_MS [PORT_FILE]
LISTEN_PORT 0 takes a free port; PORT_FILE then receives its number. Listens and connects on
127.0.0.1 only. Ends on SIGTERM or SIGINT.
"""
import asyncio
import signal
import sys


async def pipe(reader, writer, delay):
    loop = asyncio.get_running_loop()
    pending = asyncio.Queue()

    async def forward():
        while True:
            due, data = await pending.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if data is None:
                break
            writer.write(data)
            await writer.drain()
        try:
            writer.write_eof()
        except OSError:
            pass

    sender = asyncio.ensure_future(forward())
    try:
        while True:
            data = await reader.read(65536)
            pending.put_nowait((loop.time() + delay, data if data else None))
            if not data:
                break
        await sender
    except (ConnectionError, OSError):
        sender.cancel()
    finally:
        writer.close()


async def serve(listen_port, target_port, delay, port_file):
    async def connection(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pipe(client_reader, server_writer, delay), pipe(server_reader, client_writer, delay),
                             return_exceptions=True)

    server = await asyncio.start_server(connection, "127.0.0.1", listen_port, backlog=1024)
    if port_file:
        with open(port_file, "w") as out:
            out.write(str(server.sockets[0].getsockname()[1]))
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    async with server:
        await stop.wait()


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    listen_port, target_port, delay_ms = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    port_file = sys.argv[4] if len(sys.argv) > 4 else None
    asyncio.run(serve(listen_port, target_port, delay_ms / 1000.0, port_file))


if __name__ == "__main__":
    main()
