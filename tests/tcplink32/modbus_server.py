#!/usr/bin/python3
"""A Modbus TCP server for the network library's tests, on Debian's pymodbus.

  modbus_server.py PORT FIRST_REGISTER VALUE...

Serves unit 1 on 127.0.0.1:PORT with holding registers VALUE... from address
FIRST_REGISTER (a first register above 0 makes every request to register 0 an
exception answer). Prints READY once it listens; stops when stdin closes.
"""
import asyncio
import logging
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusTcpServer


async def main() -> None:
    port = int(sys.argv[1])
    first = int(sys.argv[2])
    values = [int(value) for value in sys.argv[3:]]
    block = ModbusSequentialDataBlock(first, values)
    unit = ModbusSlaveContext(hr=block, zero_mode=True)
    context = ModbusServerContext(slaves={1: unit}, single=False)
    server = ModbusTcpServer(context, address=("127.0.0.1", port), allow_reuse_address=True)
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    print("READY", flush=True)
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)
    task.cancel()


if __name__ == "__main__":
    logging.disable(logging.CRITICAL)
    asyncio.run(main())
