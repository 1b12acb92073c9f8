kv_add_tool(wavetable_tool sound)
